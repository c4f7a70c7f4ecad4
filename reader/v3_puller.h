#pragma once
// Version-3/4 layout: counted channels numbered from 0, 16-byte chunk headers, 8-byte alignment.

#include "reader/versioned_puller.h"

namespace vxfr {

class V3Puller : public VersionedPuller {
public:
    V3Puller(std::FILE* input, vx_metrics* metrics) : input_(input), metrics_(metrics) {}

    void pull_header(Reader::Header& header) override;
    void pull_data(std::vector<Parsed>& parsed) override;
    std::optional<std::vector<std::uint64_t>> payload_census(int descriptor, std::size_t channels) const override;

private:
    std::FILE* input_;
    vx_metrics* metrics_;
    std::uint64_t first_chunk_ = 0;  // file offset: the reader reads from the start of the file
};

}  // namespace vxfr

#pragma once
// Version-3/4 layout: counted channels numbered from 0, 16-byte chunk headers, 8-byte alignment.

#include "reader/versioned_puller.h"

namespace vxfr {

class V3Puller : public VersionedPuller {
public:
    V3Puller(std::FILE* input, vx_metrics* metrics) : input_(input), metrics_(metrics) {}

    void pull_header(Reader::Header& header) override;
    void pull_data(std::vector<Parsed>& parsed) override;

private:
    std::FILE* input_;
    vx_metrics* metrics_;
};

}  // namespace vxfr

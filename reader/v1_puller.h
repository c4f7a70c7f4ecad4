#pragma once
// Version-1 layout: a channel mask (channels 1 to 8) and chunks naming their channel in one byte.

#include "reader/versioned_puller.h"

namespace vxfr {

class V1Puller : public VersionedPuller {
public:
    V1Puller(std::FILE* input, vx_metrics* metrics) : input_(input), metrics_(metrics) {}

    void pull_header(Reader::Header& header) override;
    void pull_data(std::vector<Parsed>& parsed) override;

private:
    std::FILE* input_;
    vx_metrics* metrics_;
};

}  // namespace vxfr

#pragma once
// Version-2 layout: Cap'n Proto messages in stream framing, one for the header and one per
// data chunk.

#include "reader/file_pointer_input_stream.h"
#include "reader/versioned_puller.h"

#include <cstdint>
#include <optional>

namespace vxfr {

class V2Puller : public VersionedPuller {
public:
    V2Puller(std::FILE* input, vx_metrics* metrics) : metrics_(metrics), stream_(input, metrics) {}

    void pull_header(Reader::Header& header) override;
    void pull_data(std::vector<Parsed>& parsed) override;

private:
    // `what` names the message in the refusal of one larger than `limit_mb`; one that claims more
    // than `file_left`, what is left of the file, is cut short.
    template <typename Read>
    void read_message(const char* what, std::uint64_t limit_mb, std::optional<std::uint64_t> file_left, Read&& read);

    vx_metrics* metrics_;
    FilePointerInputStream stream_;
};

}  // namespace vxfr

#pragma once
// Interface of the per-version readers: they move header fields and chunk payloads, nothing more.

#include "reader/metrics.h"
#include "reader/parsed.h"
#include "reader/reader.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace vxfr {

class VersionedPuller {
public:
    virtual ~VersionedPuller() = default;

    // Reads everything between the preamble and the first data chunk.
    virtual void pull_header(Reader::Header& header) = 0;
    // Reads exactly one data chunk into the matching channel queue(s); raises on a short read.
    virtual void pull_data(std::vector<Parsed>& parsed) = 0;
    // The payload bytes that each of `channels` channels (by number) receives from the first data
    // chunk to the end of the data, read from the chunk headers of the file open as `descriptor`
    // alone; nullopt where the layout does not allow that. Reading by position leaves the stream
    // as it is.
    virtual std::optional<std::vector<std::uint64_t>> payload_census(int descriptor, std::size_t channels) const {
        (void)descriptor;
        (void)channels;
        return std::nullopt;
    }

    // Where the chunk that pull_data() reads, or last read, lies: set as its header is read, so
    // that when the data ends inside it the end can be told.
    struct chunk_trace {
        std::uint64_t start = 0;              // bytes read before it
        std::optional<std::uint64_t> end;     // once its header says how long it is
        std::optional<std::int64_t> channel;  // once its header says whose it is
    };
    const chunk_trace& current_chunk() const { return chunk_; }

    // The puller of a version character; raises code 5 for an unknown one.
    static std::unique_ptr<VersionedPuller> factory(char version, std::FILE* input, vx_metrics* metrics);

protected:
    chunk_trace chunk_;
};

std::unique_ptr<VersionedPuller> make_V1Puller(std::FILE* input, vx_metrics* metrics);
std::unique_ptr<VersionedPuller> make_V2Puller(std::FILE* input, vx_metrics* metrics);
std::unique_ptr<VersionedPuller> make_V3Puller(std::FILE* input, vx_metrics* metrics);

}  // namespace vxfr

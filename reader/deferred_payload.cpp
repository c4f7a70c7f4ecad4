#include "reader/deferred_payload.h"

#include "reader/file_position.h"
#include "reader/puller_io.h"

#include <cstdio>

namespace vxfr {

namespace {

// Below this a channel's chunks are kept in memory: balanced recordings never seek, and a
// channel ahead of the others holds at most this much and one chunk.
constexpr std::size_t deferral_threshold = std::size_t{1} << 20;

}  // namespace

bool should_defer(const Parsed& state) {
    return state.may_defer && (!state.deferred.empty() || state.queue.size() >= deferral_threshold);
}

bool leave_in_file(Parsed& state, std::FILE* input, std::uint64_t length, vx_metrics& metrics) {
    if (!should_defer(state)) return false;
    const std::uint64_t offset = vx_ftell(input);
    if (offset > metrics.file_size || length > metrics.file_size - offset) return false;
    defer_payload_at(state, offset, length);
    vx_fseek(input, static_cast<std::int64_t>(length), SEEK_CUR);
    metrics.bytes_read += length;
    return true;
}

void defer_payload_at(Parsed& state, std::uint64_t offset, std::uint64_t length) {
    state.deferred.push_back(payload_reference{offset, length});
}

void load_deferred(Parsed& state, std::FILE* input) {
    const payload_reference payload = state.deferred.front();
    // Seeking there and back would have stdio refill its whole buffer twice for one chunk; a file
    // read by position leaves the buffer as it is. Streams without a descriptor have to seek.
    if (const int descriptor = fileno(input); descriptor >= 0) {
        detail::read_payload_at(descriptor, payload.offset, state.queue, payload.length);
    } else {
        const std::uint64_t resume = vx_ftell(input);
        vx_fseek(input, static_cast<std::int64_t>(payload.offset), SEEK_SET);
        std::uint64_t read_again = 0;  // counted in bytes_read when the chunk was met
        detail::read_payload(input, state.queue, payload.length, read_again);
        vx_fseek(input, static_cast<std::int64_t>(resume), SEEK_SET);
    }
    state.deferred.pop_front();
}

}  // namespace vxfr

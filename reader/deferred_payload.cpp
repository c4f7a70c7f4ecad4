#include "reader/deferred_payload.h"

#include "reader/puller_io.h"
#include "support/core/error.h"
#include "support/core/file_position.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace vxfr {

namespace {

#ifndef VX_FUZZ_SMALL_INPUTS
// Below this a channel's chunks are kept in memory: balanced recordings never seek, and a
// channel ahead of the others holds at most this much and one chunk.
constexpr std::size_t deferral_threshold = std::size_t{1} << 20;

// Small payloads of a run are read back this much of the file at a time, headers and all, so
// that a run of tiny chunks does not cost a read for each.
constexpr std::uint64_t read_back_window = std::uint64_t{1} << 16;
#else
// Fuzz inputs are a few KiB: they leave chunks in the file, small and large, only below these.
constexpr std::size_t deferral_threshold = 32;
constexpr std::uint64_t read_back_window = 64;
#endif

// Runs `read` with the stream at `offset`, then puts the stream back where it was: for streams
// without a descriptor, which cannot be read by position.
template <typename Read>
auto read_elsewhere(std::FILE* input, std::uint64_t offset, Read read) {
    const std::uint64_t resume = vx_ftell(input);
    vx_fseek(input, static_cast<std::int64_t>(offset), SEEK_SET);
    const auto result = read();
    vx_fseek(input, static_cast<std::int64_t>(resume), SEEK_SET);
    return result;
}

struct bytes_read_back {
    std::size_t got = 0;
    bool failed = false;  // a read error, not the end of the file, stopped it short
    int reason = 0;       // errno of that error
};

// Up to `size` bytes from `offset` into `buffer`, fewer where the file ends or fails. A file is
// read by position, so that stdio keeps its buffer instead of refilling it twice for a few bytes.
bytes_read_back read_up_to(std::FILE* input, std::uint64_t offset, unsigned char* buffer, std::size_t size) {
    const int descriptor = fileno(input);
    if (descriptor < 0) {
        // Taken before the seek back, which may change errno.
        return read_elsewhere(input, offset, [&] {
            const std::size_t got = std::fread(buffer, 1, size, input);
            const bool failed = got < size && std::ferror(input) != 0;
            return bytes_read_back{got, failed, failed ? errno : 0};
        });
    }
    bytes_read_back read;
    while (read.got < size) {
        const ssize_t n =
            ::pread(descriptor, buffer + read.got, size - read.got, static_cast<off_t>(offset + read.got));
        if (n < 0 && errno == EINTR) continue;
        read.failed = n < 0;
        read.reason = read.failed ? errno : 0;
        if (n <= 0) break;
        read.got += static_cast<std::size_t>(n);
    }
    return read;
}

// Reads the run's first payload whole when it is large, in pieces as the stream would; a file cut
// short leaves the pieces before the cut in the queue.
void load_one_large(const payload_run& run, Parsed& state, std::FILE* input) {
    if (const int descriptor = fileno(input); descriptor >= 0) {
        detail::read_payload_at(descriptor, run.offset, state.queue, run.length);
        return;
    }
    read_elsewhere(input, run.offset, [&] {
        std::uint64_t read_again = 0;  // counted in bytes_read when the chunk was met
        detail::read_payload(input, state.queue, run.length, read_again);
        return read_again;
    });
}

// Reads as many of the run's first payloads as one window of the file holds into the queue and
// returns how many. The bytes between them are read too and squeezed out. Only whole payloads
// join the queue, as when each is read on its own: a file that ends before the first one does
// raises code 2, a read error code 3.
std::uint64_t load_small(const payload_run& run, Parsed& state, std::FILE* input) {
    std::uint64_t wanted = 1;
    if (run.count > 1 && run.stride <= read_back_window - run.length)
        wanted = std::min(run.count, (read_back_window - run.length) / run.stride + 1);
    const std::uint64_t span = (wanted - 1) * run.stride + run.length;
    unsigned char* bytes = state.queue.may_put(static_cast<std::size_t>(span));
    const bytes_read_back read = read_up_to(input, run.offset, bytes, static_cast<std::size_t>(span));
    std::uint64_t whole = read.got < run.length ? 0 : 1;
    if (whole == 1 && wanted > 1) whole = std::min(wanted, (read.got - run.length) / run.stride + 1);
    if (whole == 0 && read.failed)
        throw platform_exception(error::io_failure, error_text(error::io_failure), read.reason);
    if (whole == 0) throw exception(error::end_of_file);
    // A payload moves only towards the front: stride is at least length.
    for (std::uint64_t k = 1; k < whole; ++k) std::memmove(bytes + k * run.length, bytes + k * run.stride, run.length);
    state.queue.did_put(static_cast<std::size_t>(whole * run.length));
    return whole;
}

}  // namespace

bool should_defer(const Parsed& state) {
    return state.may_defer && (!state.deferred.empty() || state.queue.size() >= deferral_threshold);
}

bool leave_in_file(Parsed& state, std::FILE* input, std::uint32_t length, vx_metrics& metrics) {
    if (!should_defer(state)) return false;
    // Every byte from the start of the file is counted as read, so the count is where the input
    // stands; asking the stream would cost a system call for each chunk.
    const std::uint64_t offset = metrics.bytes_read;
    if (offset > metrics.file_size || length > metrics.file_size - offset) return false;
    defer_payload_at(state, offset, length);
    // A small payload is passed over within the stream's buffer; a seek would be a system call.
    if (length <= read_back_window) {
        detail::skip_bytes(input, length, metrics);
    } else {
        vx_fseek(input, static_cast<std::int64_t>(length), SEEK_CUR);
        metrics.bytes_read += length;
    }
    return true;
}

void defer_payload_at(Parsed& state, std::uint64_t offset, std::uint32_t length) {
    if (!state.deferred.empty()) {
        payload_run& run = state.deferred.back();
        const std::uint64_t last = run.offset + (run.count - 1) * run.stride;
        const bool same_shape = run.length == length && offset > last && offset - last >= length &&
                                offset - last <= std::numeric_limits<std::uint32_t>::max();
        if (same_shape && (run.count == 1 || offset - last == run.stride)) {
            run.stride = static_cast<std::uint32_t>(offset - last);
            ++run.count;
            return;
        }
    }
    state.deferred.push_back(payload_run{offset, 1, length, 0});
}

void load_deferred(Parsed& state, std::FILE* input) {
    payload_run& run = state.deferred.front();
    std::uint64_t loaded = 1;
    if (run.length > read_back_window) {
        load_one_large(run, state, input);
    } else {
        loaded = load_small(run, state, input);
    }
    run.count -= loaded;
    run.offset += loaded * run.stride;
    if (run.count == 0) state.deferred.pop_front();
}

}  // namespace vxfr

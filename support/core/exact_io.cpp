#include "support/core/exact_io.h"

#include "support/core/error.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vxfr {

namespace {

// Writes go out in pieces of at most this size. Kernels that cache files in large folios can take
// many times as long over large calls once memory is fragmented. Measured here with a plain loop
// writing 900 MB: 0.6 to 2.3 s in calls of 2 to 4 MiB, 0.13 to 0.87 s in calls of 1 MiB, 0.13 to
// 0.18 s in calls of 256 KiB. In whole conversions, where writing overlaps decoding, pieces of
// 1 MiB still came out ahead of 256 KiB (NumPy, 200 MB recording: 0.24 s against 0.275 s).
constexpr std::size_t largest_write = std::size_t{1} << 20;

}  // namespace

void throw_read_failure(std::FILE* stream) {
    if (std::feof(stream)) throw exception(error::end_of_file);
    // The system's reason (a failing disk, a vanished share) is what the user can act on.
    if (errno != 0) throw platform_exception(error::io_failure);
    throw exception(error::io_failure);
}

void read_exact(void* buffer, std::size_t item_size, std::size_t item_count, std::FILE* stream) {
    auto* cursor = static_cast<unsigned char*>(buffer);
    errno = 0;
    while (item_count > 0) {
        std::size_t got = std::fread(cursor, item_size, item_count, stream);
        if (got == 0) throw_read_failure(stream);
        cursor += got * item_size;
        item_count -= got;
    }
}

void write_exact(const void* buffer, std::size_t item_size, std::size_t item_count, std::FILE* stream) {
    const auto* cursor = static_cast<const unsigned char*>(buffer);
    errno = 0;
    const std::size_t items_per_write = std::max<std::size_t>(1, largest_write / std::max<std::size_t>(1, item_size));
    while (item_count > 0) {
        std::size_t put = std::fwrite(cursor, item_size, std::min(item_count, items_per_write), stream);
        if (put == 0) {
            if (std::feof(stream)) throw exception(error::end_of_file, "Unexpected end of file while writing");
            // The system's reason (a full disk, a vanished share) is what the user can act on.
            if (errno != 0) throw platform_exception(error::io_failure, write_failure_text);
            throw exception(error::io_failure, write_failure_text);
        }
        cursor += put * item_size;
        item_count -= put;
    }
}

void read_exact_at(int descriptor, void* buffer, std::size_t size, std::uint64_t offset) {
    auto* cursor = static_cast<unsigned char*>(buffer);
    for (std::size_t got = 0; got < size;) {
        const ssize_t n = ::pread(descriptor, cursor + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw platform_exception(error::io_failure);
        if (n == 0) throw exception(error::end_of_file);
        got += static_cast<std::size_t>(n);
    }
}

void write_exact_at(int descriptor, const void* buffer, std::size_t size, std::uint64_t offset) {
    const auto* cursor = static_cast<const unsigned char*>(buffer);
    for (std::size_t put = 0; put < size;) {
        const ssize_t n =
            ::pwrite(descriptor, cursor + put, std::min(size - put, largest_write), static_cast<off_t>(offset + put));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw platform_exception(error::io_failure, write_failure_text);
        put += static_cast<std::size_t>(n);
    }
}

}  // namespace vxfr

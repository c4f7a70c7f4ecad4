/*
 * Feeds the message runtime from a stdio stream and counts each delivered byte in bytes_read.
 * look_ahead pulls bytes early into a side buffer. tryRead hands those out first and then freads
 * the rest. A read error stores errno and raises code 3, so it is never mistaken for the end of
 * the file.
 */
#include "reader/file_pointer_input_stream.h"

#include "support/core/error.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace vxfr {

FilePointerInputStream::~FilePointerInputStream() noexcept = default;

std::size_t FilePointerInputStream::tryRead(void* buffer, std::size_t /*min_bytes*/, std::size_t max_bytes) {
    auto* into = static_cast<kj::byte*>(buffer);
    // ahead_given_ never exceeds ahead_.size(): with 10 bytes looked at and 4 given, up to 6 come
    // from here.
    const std::size_t from_ahead = std::min(max_bytes, ahead_.size() - ahead_given_);
    std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(ahead_given_), from_ahead, into);
    ahead_given_ += from_ahead;
    // Clearing once all are given keeps ahead_ from growing across repeated looks.
    if (ahead_given_ == ahead_.size()) drop_look_ahead();
    metrics_->bytes_read += from_ahead;
    return from_ahead + read_counted(into + from_ahead, max_bytes - from_ahead);
}

std::size_t FilePointerInputStream::look_ahead(void* buffer, std::size_t size) {
    const std::size_t got = std::fread(buffer, 1, size, input_);
    const auto* bytes = static_cast<const kj::byte*>(buffer);
    ahead_.insert(ahead_.end(), bytes, bytes + got);
    if (got < size && std::ferror(input_)) {
        // What came is as read as what tryRead would have counted before the failure.
        metrics_->bytes_read += ahead_.size() - ahead_given_;
        drop_look_ahead();
        read_error_ = errno;
        throw read_failure();
    }
    return got;
}

std::size_t FilePointerInputStream::read_counted(kj::byte* buffer, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t got = std::fread(buffer, 1, size, input_);
    metrics_->bytes_read += got;
    if (got < size && std::ferror(input_)) {
        read_error_ = errno;
        throw read_failure();
    }
    return got;
}

platform_exception FilePointerInputStream::read_failure() const {
    return platform_exception(error::io_failure, error_text(error::io_failure), read_error_);
}

}  // namespace vxfr

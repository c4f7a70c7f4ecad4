#include "reader/file_pointer_input_stream.h"

#include "support/core/error.h"

#include <cerrno>

namespace vxfr {

FilePointerInputStream::~FilePointerInputStream() noexcept = default;

std::size_t FilePointerInputStream::tryRead(void* buffer, std::size_t /*min_bytes*/, std::size_t max_bytes) {
    const std::size_t got = std::fread(buffer, 1, max_bytes, input_);
    metrics_->bytes_read += got;
    if (got < max_bytes && std::ferror(input_)) {
        read_error_ = errno;
        throw read_failure();
    }
    return got;
}

platform_exception FilePointerInputStream::read_failure() const {
    return platform_exception(error::io_failure, error_text(error::io_failure), read_error_);
}

}  // namespace vxfr

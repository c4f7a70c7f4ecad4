#include "reader/file_pointer_input_stream.h"

#include "support/core/error.h"

namespace vxfr {

FilePointerInputStream::~FilePointerInputStream() noexcept = default;

std::size_t FilePointerInputStream::tryRead(void* buffer, std::size_t /*min_bytes*/, std::size_t max_bytes) {
    const std::size_t got = std::fread(buffer, 1, max_bytes, input_);
    metrics_->bytes_read += got;
    if (got < max_bytes && std::ferror(input_)) throw exception(error::io_failure);
    return got;
}

}  // namespace vxfr

/*
 * Buffers formatted row text. put copies text and keeps tail_room bytes free past its end.
 * make_room first writes the text out when the buffer is bound to a file, and otherwise grows the
 * buffer while keeping its text. write_out writes the text and empties the buffer.
 */
#include "engine/writers/csv/row_text.h"

#include "support/core/error.h"

#include <algorithm>
#include <cstring>

namespace vxfr {

row_text::row_text(std::FILE* const* file)
    : file_(file),
      data_(std::make_unique_for_overwrite<char[]>(block_bytes + tail_room)),
      capacity_(block_bytes + tail_room) {}

void row_text::put(std::string_view text) {
    if (capacity_ - used_ < text.size() + tail_room) make_room(text.size() + tail_room);
    std::memcpy(end(), text.data(), text.size());
    used_ += text.size();
}

void row_text::make_room(std::size_t bytes) {
    // file_ points at the FILE pointer and is read only here, so the file current at this call
    // receives the text.
    if (file_ != nullptr) write_through(*file_);
    if (capacity_ - used_ >= bytes) return;
    // Text kept for later, or one value longer than a block: the block grows, keeping its text.
    const std::size_t capacity = std::max(2 * capacity_, used_ + bytes);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(grown.get(), data_.get(), used_);
    data_ = std::move(grown);
    capacity_ = capacity;
}

void row_text::write_out(std::FILE* to) {
    if (used_ == 0) return;
    if (std::fwrite(data_.get(), 1, used_, to) != used_) throw platform_exception(error::platform);
    used_ = 0;
}

void row_text::write_through(std::FILE* to) {
    // Text already in the stream's buffer goes out first, so this block follows it in order.
    if (std::fflush(to) != 0) throw platform_exception(error::platform);
    write_out(to);
}

}  // namespace vxfr

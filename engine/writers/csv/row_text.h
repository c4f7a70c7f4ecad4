#pragma once
// Formatted CSV text on its way to a file. Values are written straight into the block: past
// limit() there is still room for one value on the fast path and its separator, so the formatting
// loop asks for room once per value, not once per character. Text bound for a file is written out
// whenever the block fills; text formatted ahead of its turn is kept, the block growing, until it
// is written out in order.

#include "engine/text/value_format.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vxfr {

class row_text {
public:
    // Large enough that a block costs one write to the stream, which passes it straight through.
    static constexpr std::size_t block_bytes = std::size_t{1} << 20;

    // `file` null: the text is kept until write_out().
    explicit row_text(std::FILE* const* file);

    char* end() { return data_.get() + used_; }
    std::size_t used() const { return used_; }
    // The block is full once this much is used: make_room() before the next value.
    bool full() const { return used_ >= capacity_ - tail_room; }
    void make_room() { make_room(tail_room); }
    // Counts `bytes` written at end().
    void advance(std::size_t bytes) { used_ += bytes; }
    // A separator or line end: at most two characters.
    void put_short(std::string_view text) {
        if (capacity_ - used_ < 2) make_room(2);
        std::memcpy(end(), text.data(), text.size());
        used_ += text.size();
    }
    void put(std::string_view text);
    // Writes the text to `to` and empties the block: through the stream's buffer, so that a small
    // last piece that cannot be written fails when the file is closed, as any buffered write does.
    void write_out(std::FILE* to);
    // The same for a block of text: with the stream's buffer flushed first, a block at least as
    // large goes straight to the file instead of being copied through the buffer.
    void write_through(std::FILE* to);

    // A value the fast path does not take is formatted here first.
    std::string general;

private:
    static constexpr std::size_t tail_room = value_format::fast_chars + 2;
    // Afterwards at least `bytes` are free.
    void make_room(std::size_t bytes);

    std::FILE* const* file_;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_;
    std::size_t used_ = 0;
};

}  // namespace vxfr

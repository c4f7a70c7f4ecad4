#pragma once
// A recording given as a FIFO. Opening it for reading blocks until a writer comes, where no
// cancellation reaches; vxconvert waits for the writer itself, watching for Ctrl-C. Once the
// writer has written, vxconvert holds both ends open until the conversion is over: the reading
// end keeps the bytes there, and the writing end lets the conversion's own open return even when
// the writer has already closed. The reader seeks, so it never waits for the end of the stream.

#include <optional>
#include <string>
#include <utility>

namespace vxconvert {

class held_fifo {
public:
    explicit held_fifo(int reading) : reading_(reading) {}
    held_fifo(held_fifo&& other) noexcept
        : reading_(std::exchange(other.reading_, -1)), writing_(std::exchange(other.writing_, -1)) {}
    held_fifo& operator=(held_fifo&& other) noexcept {
        std::swap(reading_, other.reading_);
        std::swap(writing_, other.writing_);
        return *this;
    }
    held_fifo(const held_fifo&) = delete;
    ~held_fifo();

    // Opens the writing end too; with the reading end held this never blocks.
    void hold_writing_end(const std::string& path);

private:
    int reading_;
    int writing_ = -1;
};

// Thrown when interrupted() turns true while waiting.
struct fifo_wait_cancelled {};

// Nothing when `path` is not a FIFO (or cannot be looked at: the conversion reports that). For a
// FIFO, returns once its writer has written or closed it; throws fifo_wait_cancelled on Ctrl-C.
std::optional<held_fifo> wait_for_fifo_writer(const std::string& path);

}  // namespace vxconvert

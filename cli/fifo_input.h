#pragma once
// A recording given as a FIFO. Opening it for reading blocks until a writer comes, where no
// cancellation reaches; vxconvert waits for the writer itself, watching for Ctrl-C. Once the
// writer has written, vxconvert holds the reading end open until the conversion is over, so that
// the bytes of a writer that has already closed stay there for the conversion's own open, which
// does not wait (vx::open_input). The conversion reads the FIFO as a stream and ends when the
// writer has closed: no writing end is held, or the end would never come.

#include <optional>
#include <string>
#include <utility>

namespace vxconvert {

class held_fifo {
public:
    explicit held_fifo(int reading) : reading_(reading) {}
    held_fifo(held_fifo&& other) noexcept : reading_(std::exchange(other.reading_, -1)) {}
    held_fifo& operator=(held_fifo&& other) noexcept {
        std::swap(reading_, other.reading_);
        return *this;
    }
    held_fifo(const held_fifo&) = delete;
    ~held_fifo();

private:
    int reading_;
};

// Thrown when interrupted() turns true while waiting.
struct fifo_wait_cancelled {};

// Nothing when `path` is not a FIFO (or cannot be looked at: the conversion reports that). For a
// FIFO, returns once its writer has written or closed it; throws fifo_wait_cancelled on Ctrl-C.
std::optional<held_fifo> wait_for_fifo_writer(const std::string& path);

}  // namespace vxconvert

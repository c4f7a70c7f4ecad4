#pragma once
// A recording given as a FIFO. Opening it for reading blocks until a writer comes, where no
// cancellation reaches; vxconvert waits for the writer itself, watching for Ctrl-C, and keeps the
// FIFO open meanwhile so that the writer's bytes stay there for the conversion's own open.

#include <optional>
#include <string>
#include <utility>

namespace vxconvert {

class held_fifo {
public:
    explicit held_fifo(int fd) : fd_(fd) {}
    held_fifo(held_fifo&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    held_fifo& operator=(held_fifo&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    held_fifo(const held_fifo&) = delete;
    ~held_fifo();

private:
    int fd_;
};

// Thrown when interrupted() turns true while waiting.
struct fifo_wait_cancelled {};

// Nothing when `path` is not a FIFO (or cannot be looked at: the conversion reports that). For a
// FIFO, returns once its writer has written or closed it; throws fifo_wait_cancelled on Ctrl-C.
std::optional<held_fifo> wait_for_fifo_writer(const std::string& path);

}  // namespace vxconvert

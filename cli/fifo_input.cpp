#include "cli/fifo_input.h"

#include "cli/interrupt.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vxconvert {

held_fifo::~held_fifo() {
    if (reading_ >= 0) close(reading_);
}

std::optional<held_fifo> wait_for_fifo_writer(const std::string& path) {
    struct stat file {};
    if (stat(path.c_str(), &file) != 0 || !S_ISFIFO(file.st_mode)) return std::nullopt;
    // A non-blocking open of the reading end succeeds at once, writer or not.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    held_fifo held(fd);
    pollfd watched{fd, POLLIN, 0};
    // Wakes for the writer's first bytes or its close; the timeout only looks at the flag again.
    constexpr int look_again_ms = 50;
    while (!interrupted()) {
        const int ready = poll(&watched, 1, look_again_ms);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return held;
    }
    throw fifo_wait_cancelled{};
}

}  // namespace vxconvert

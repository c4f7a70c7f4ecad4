/*
 * Opens the path read-only without blocking on a FIFO, then clears O_NONBLOCK and hands the
 * descriptor to a stdio stream that owned_file closes.
 */
#include "support/core/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vx {

owned_file open_input(const char* path) {
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    // Reads wait for the writer as on any stream.
    const int flags = fcntl(descriptor, F_GETFL);
    std::FILE* stream = nullptr;
    if (flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0) stream = fdopen(descriptor, "rb");
    if (stream == nullptr) {
        // close may itself change errno, so the reason from fcntl or fdopen is saved and restored
        // for the caller.
        const int why = errno;
        close(descriptor);
        errno = why;
    }
    return owned_file(stream);
}

}  // namespace vx

/*
 * Presents a byte string to a reader as an unseekable FILE* over a pipe: the constructor fills the
 * write end, directly when everything fits the pipe's buffer or else from a thread, and the
 * destructor drains the read end until that thread has finished, then closes the stream.
 */
#include "tools/vxgen/piped_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace vxgen {

namespace {

// Retries writes cut short by signals and stops at the first failure, such as the reader having
// closed its end.
void write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the reading end is gone: nothing more to give
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

piped_stream::piped_stream(std::string_view bytes) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    // The lambda captures the view and the descriptor by value so the thread can outlive this
    // call.
    const auto write_and_close = [bytes, writing = ends[1]] {
        write_all(writing, bytes);
        ::close(writing);
    };
    // A pipe accepts up to its capacity with no reader, so a short payload is written at once; a
    // longer one would block here, so a thread feeds it while the caller reads.
    if (static_cast<std::size_t>(::fcntl(ends[1], F_GETPIPE_SZ)) >= bytes.size()) {
        write_and_close();
    } else {
        writer_ = std::thread(write_and_close);
    }
    stream_ = fdopen(ends[0], "rb");
    if (stream_ == nullptr) throw std::runtime_error("fdopen failed");
}

piped_stream::~piped_stream() {
    // read returns 0 once the writer has closed its end; only then is the thread joined, which
    // ends the loop. Without a thread the loop does not run.
    for (char rest[4096]; writer_.joinable();) {
        const ssize_t n = ::read(fileno(stream_), rest, sizeof rest);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) writer_.join();
    }
    std::fclose(stream_);
}

}  // namespace vxgen

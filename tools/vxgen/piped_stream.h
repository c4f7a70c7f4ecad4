#pragma once
// A recording's bytes read through a pipe: a stream that cannot seek, as a reader meets standard
// input, a FIFO or a process substitution.

#include <cstdio>
#include <string_view>
#include <thread>

namespace vxgen {

class piped_stream {
public:
    // The bytes must outlive the stream. Bytes that fit the pipe are written before reading
    // starts; more by a thread.
    explicit piped_stream(std::string_view bytes);
    // Drains what the reader left unread, so that the writer ends.
    ~piped_stream();
    piped_stream(const piped_stream&) = delete;
    piped_stream& operator=(const piped_stream&) = delete;

    std::FILE* get() const { return stream_; }

private:
    std::FILE* stream_ = nullptr;
    std::thread writer_;
};

}  // namespace vxgen

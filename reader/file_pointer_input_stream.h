#pragma once
// The byte stream the message runtime reads version-2 recordings through: a stdio stream
// underneath, and every byte it delivers counted in bytes_read.

#include "reader/metrics.h"
#include "support/core/error.h"

#include <kj/io.h>

#include <cstddef>
#include <cstdio>
#include <vector>

namespace vxfr {

class FilePointerInputStream : public kj::InputStream {
public:
    FilePointerInputStream(std::FILE* input, vx_metrics* metrics) : input_(input), metrics_(metrics) {}
    // The runtime lets stream destructors throw; this one owns nothing, and the pullers that hold
    // it promise not to throw from theirs.
    ~FilePointerInputStream() noexcept override;

    // Up to max_bytes: what was looked at first, then one fread. Fewer than min_bytes come back
    // only at the end of the file, and the runtime raises for them; a read error raises code 3
    // here, so that a failing disk is never taken for the end of the data.
    std::size_t tryRead(void* buffer, std::size_t min_bytes, std::size_t max_bytes) override;

    // Reads up to `size` more bytes now, which the next tryReads give first and count then. Fewer
    // only at the end of the file; a read error raises code 3 as tryRead does. Looking at what
    // comes costs no seek, which on a stdio stream is a system call each time.
    std::size_t look_ahead(void* buffer, std::size_t size);
    // Forgets what was looked at and not yet given, for a caller that moves the file itself.
    void drop_look_ahead() {
        ahead_.clear();
        ahead_given_ = 0;
    }

    std::FILE* file() const { return input_; }
    // What tryRead raised for the last read error. The runtime swallows exceptions while it
    // unwinds, and errno may have changed since.
    platform_exception read_failure() const;

private:
    // One fread, counted; a read error raises code 3.
    std::size_t read_counted(kj::byte* buffer, std::size_t size);

    std::FILE* input_;
    vx_metrics* metrics_;
    int read_error_ = 0;
    std::vector<kj::byte> ahead_;
    std::size_t ahead_given_ = 0;
};

}  // namespace vxfr

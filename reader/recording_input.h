#pragma once
// A recording open for reading: the one way the batch, the inspector, --info and vxfile open one,
// so that a FIFO is opened alike everywhere (vx::open_input) and a recording that cannot be opened
// fails with the same code and text in every front end.

#include "support/core/owned_file.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vxfr {

class recording_input {
public:
    // Throws platform_exception with code 1, "Failed to open input file" and the reason.
    explicit recording_input(const std::string& path);
    // A stream opened otherwise (vxfile's bytes and descriptors), read through the same buffer.
    explicit recording_input(vx::owned_file stream);

    std::FILE* get() const { return file_.get(); }

private:
    void buffer();

    // Declared first, so that it outlives the stream that reads through it.
    std::vector<char> buffer_;
    vx::owned_file file_;
};

}  // namespace vxfr

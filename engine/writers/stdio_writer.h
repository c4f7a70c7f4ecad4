#pragma once
// The base of the writers whose output is one stdio stream at a time: a file, or standard output
// when the output has no name.

#include "engine/conversion/conversion_driver.h"
#include "engine/writers/write_behind.h"

#include <cstdio>

namespace vxfr {

// Writers that write through one stdio stream.
class vx_to_something_s_stdfile : public vx_to_something_s {
public:
    ~vx_to_something_s_stdfile() override;

protected:
    std::FILE* file = nullptr;

    // The mode the output is opened in.
    virtual const char* output_mode() const { return "wb"; }
    void open_file() override;
    // Flushes and closes; a failing flush (full disk) raises code 3 "Unknown error writing file".
    void close_file() override;
    void abandon_file() noexcept override;

    // Large blocks of the output go through here; the stream is the writer's again once
    // writes.finish() returns, and close_file() and abandon_file() wait for it first.
    write_behind writes;
};

}  // namespace vxfr

#include "engine/writers/stdio_writer.h"

#include "support/core/error.h"

#include <cstdio>
#include <utility>

namespace vxfr {

vx_to_something_s_stdfile::~vx_to_something_s_stdfile() = default;

void vx_to_something_s_stdfile::open_file() {
    if (settings().output_name.empty()) {
        file = stdout;
        return;
    }
    file = begin_output_file().open_stream(output_mode());
    // The stream keeps its small default buffer. The writers hand it whole blocks, and the C
    // library copies as much of a block into its buffer as fits before writing the rest directly.
}

void vx_to_something_s_stdfile::close_file() {
    writes.finish();
    std::FILE* const closing = std::exchange(file, nullptr);
    // Buffered writes fail only here when the disk fills up late; that is a failed write too.
    if (closing == stdout) {
        if (std::fflush(closing) != 0) throw_write_failure();
        return;
    }
    if (std::fclose(closing) != 0) throw_write_failure();
}

void vx_to_something_s_stdfile::abandon_file() noexcept {
    writes.drain();
    std::FILE* const open = std::exchange(file, nullptr);
    if (open != nullptr && open != stdout) std::fclose(open);
}

}  // namespace vxfr

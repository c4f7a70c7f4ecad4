#include "reader/recording_input.h"

#include "reader/reader.h"
#include "support/core/error.h"
#include "support/core/input_file.h"

#include <utility>

namespace vxfr {

recording_input::recording_input(const std::string& path) : file_(vx::open_input(path.c_str())) {
    if (!file_) throw platform_exception(error::platform, input_open_failure_text);
    buffer();
}

recording_input::recording_input(vx::owned_file stream) : file_(std::move(stream)) {
    if (!file_) throw platform_exception(error::platform, input_open_failure_text);
    buffer();
}

// The reader pulls large chunks; the C library's default buffer would split each into many reads.
void recording_input::buffer() {
    buffer_.resize(input_buffer_bytes);
    std::setvbuf(file_.get(), buffer_.data(), _IOFBF, buffer_.size());
}

}  // namespace vxfr

#pragma once
// A stdio stream closed when its owner goes, for streams whose close cannot fail in a way that
// matters (inputs, scratch files); an output's last flush is checked where it is closed.

#include <cstdio>
#include <memory>

namespace vx {

struct file_closer {
    void operator()(std::FILE* stream) const noexcept { std::fclose(stream); }
};

using owned_file = std::unique_ptr<std::FILE, file_closer>;

}  // namespace vx

// Reader construction and row pulling over arbitrary bytes, every version.

#include "pull_every_row.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pull_every_row(data, size);
    return 0;
}

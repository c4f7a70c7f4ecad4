// Version-2 recordings only: the input is everything after the preamble, so every mutation lands
// in the message framing, the structs and the texts rather than in the version byte.

#include "pull_every_row.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> recording{'V', 'X', '2'};
    recording.insert(recording.end(), data, data + size);
    pull_every_row(recording.data(), recording.size());
    return 0;
}

#pragma once
// What one conversion did: its files, its rows and how its data ended. Returned beside the files
// so that a conversion that left data out never reads as one that converted it all.

#include "reader/data_end.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vxfr {

struct conversion_report {
    std::vector<std::string> files;           // final names, in order
    std::uint64_t rows = 0;                   // over all files
    std::uint64_t input_bytes = 0;            // of the recording, consumed
    std::optional<std::uint64_t> input_size;  // when the input can tell it
    data_end end;
};

}  // namespace vxfr

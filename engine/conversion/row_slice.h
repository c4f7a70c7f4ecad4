#pragma once
// A NumPy slice of a recording's rows (0-based, stop excluded) as the driver's slice of record
// numbers. vxconvert's --slice and vxfile's rows= both take rows that way.

#include <cstdint>
#include <limits>
#include <optional>

namespace vxfr {

// Record numbers from `start` up to `stop` (excluded), every `step`-th.
struct slice {
    std::uint64_t start = 0;
    std::uint64_t stop = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t step = 1;
};

// `step` at least 1; no stop: to the end of the data.
slice slice_of_rows(std::uint64_t start, std::optional<std::uint64_t> stop, std::uint64_t step);

}  // namespace vxfr

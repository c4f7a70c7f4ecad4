#include "engine/conversion/row_slice.h"

#include <limits>

namespace vxfr {

slice slice_of_rows(std::uint64_t start, std::optional<std::uint64_t> stop, std::uint64_t step) {
    // The driver counts records from 1 and ends after the first record it writes at or past its
    // stop, so row index i is record i + 1 and the driver's stop is the last record selected.
    // No record reaches a start of all bits set: that is the empty selection, which still gives
    // a file with the header and no rows.
    constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
    if ((stop && *stop <= start) || start == none) return {none, none, 1};
    slice rows{start + 1, none, step};
    if (stop) rows.stop = start + (*stop - 1 - start) / step * step + 1;
    return rows;
}

}  // namespace vxfr

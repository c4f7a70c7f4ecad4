#pragma once
// Where a plot's axis gets its marks: round numbers people read at a glance (steps of 1, 2 or 5
// times a power of ten) with labels of just the decimals the step needs.

#include <string>
#include <vector>

namespace vxfr {

struct axis_tick {
    double value;
    std::string label;  // "0.25", "-10", "1500"; a dot whatever the locale

    bool operator==(const axis_tick&) const = default;
};

// The marks from `low` to `high`, at most `most` of them (at least 2 are asked for); none for an
// empty, reversed or non-finite range.
std::vector<axis_tick> axis_ticks(double low, double high, int most);

}  // namespace vxfr

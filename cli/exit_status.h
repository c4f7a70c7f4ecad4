#pragma once
// vxconvert's exit status over a run of many recordings, and the failure lines that lead to it.

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace vxconvert {

// The status of a command line that cannot be run as given.
inline constexpr int bad_command_line = 64;
// Under --strict, a recording whose conversion warned: its data ended before its end without the
// user asking for it, or no row was written.
inline constexpr int strict_warning = 65;
// A recording without a column that --columns names.
inline constexpr int column_not_in_recording = 66;

// Where a failure stands in argument order: before recording `recording` (a folder that could
// not be read) or at it. Recordings finish out of order when several convert at once; the exit
// status is still that of the first failure in the order the user gave.
struct place {
    std::size_t recording = 0;
    bool at_recording = true;

    auto operator<=>(const place&) const = default;
};

// The exit status: the code of the first failure in argument order, 0 while there is none.
class exit_status {
public:
    // Prints "vxconvert: <path>: <why>" on standard error at once.
    void fail(place where, const std::string& path, int code, const std::string& why);
    int value() const { return first_ ? first_->second : 0; }

private:
    std::optional<std::pair<place, int>> first_;
};

}  // namespace vxconvert

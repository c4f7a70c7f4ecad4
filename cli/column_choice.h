#pragma once
// --columns: which output columns to write, by name or by number, in the order given.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vxconvert {

// One entry of the list: a number from 1, or else a name.
struct column_ref {
    std::size_t number = 0;  // 0 when the entry is a name
    std::string name;

    bool operator==(const column_ref&) const = default;
};

// "Time,Load", "1,3", "Time, 3". Blanks around an entry are dropped; an entry of digits only is a
// number. Throws usage_error for an empty entry or the number 0.
std::vector<column_ref> parse_columns(std::string_view text);

// A list that names a column the recording does not have.
class unknown_column : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Positions from 0 into the recording's columns, whose names are `names` (as --info lists
// them). Throws unknown_column naming the entry and listing the names.
std::vector<std::size_t> resolve_columns(const std::vector<column_ref>& columns, const std::vector<std::string>& names);

}  // namespace vxconvert

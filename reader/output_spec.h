#pragma once
// Output specification: the output columns, for example "{t:.6f}, {ch1[0]}".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vxfr {

struct Replacement {
    std::string name;
    std::int64_t index = 0;
    std::string format;       // without "%" after parsing; a complete printf format once bound
    std::uint64_t width = 0;  // as the format asks, 0 when it names none; too large saturates
    std::uint64_t precision = 0;
    const double* value = nullptr;  // bound by header derivation
};

// Empty when the text is unusable.
std::vector<Replacement> vx_parse_Replacement_list(std::string_view text);

// The relative time t or the absolute time T.
inline bool is_time_column(const Replacement& column) { return column.name == "t" || column.name == "T"; }

// How the output specification names the column: "t", or a channel value with its index, "c0[1]".
std::string column_source(const Replacement& column);

}  // namespace vxfr

#pragma once
// What every MAT-file version lays out alike: one 1 x 1 structure "tarn" and its fields.

#include <array>
#include <string_view>

namespace vxfr {

// The fields of "tarn", in their order in the file.
inline constexpr std::array<std::string_view, 5> tarn_field_names{"comment", "data", "legend", "version", "timestamp"};

}  // namespace vxfr

#pragma once
// printf's "%.Ne" and "%.Nf" of a double in the "C" locale, in exact 128-bit integer arithmetic:
// a double is m * 2^q, so m * 5^k * 2^(q+k) gives its value times 10^k with nothing rounded, and
// the remainder decides the last digit as printf does (ties to even). Only a value whose digits
// need more than 128 bits this way is declined (null), and the caller takes the general path.

#include <cstddef>

namespace vxfr {

// Room enough for anything these write.
inline constexpr std::size_t decimal_fast_path_chars = 48;

// Writes the value as printf("%.<precision>e") would, lower case; null when declined.
char* scientific_fast(char* out, double value, int precision);
// Writes the value as printf("%.<precision>f") would; null when declined.
char* fixed_fast(char* out, double value, int precision);

}  // namespace vxfr

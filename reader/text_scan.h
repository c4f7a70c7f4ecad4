#pragma once
// Reading numbers and character classes in header texts, always as in the "C" locale.
//
// The scanners take the same syntax as strtoull, strtoll (both with base detection) and strtod,
// but work on a string view: they never read past its end, whatever follows it in memory, and
// they do not depend on the process locale (a desktop process runs in the user's locale).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vxfr::detail {

// Bytes of 128 and above belong to no class, unlike in some 8-bit locales.
constexpr bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_alnum(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }

// The first position at or after `pos` that holds no white space (no digit of `base`), or the end.
std::size_t skip_spaces(std::string_view text, std::size_t pos);
std::size_t skip_digits(std::string_view text, std::size_t pos, int base = 10);

// `length` counts the characters consumed from the start of the text, leading white space
// included; 0 means nothing could be read (and then `value` is 0).
template <typename T>
struct scanned {
    T value;
    std::size_t length;
};

// As strtoull(text, &end, 0): a leading "-" negates modulo 2^64; too large saturates.
scanned<std::uint64_t> scan_unsigned(std::string_view text);
// As strtoll(text, &end, 0): out-of-range values saturate to the nearest limit.
scanned<std::int64_t> scan_signed(std::string_view text);
// As strtod in the "C" locale: decimal and hexadecimal forms, "inf", "infinity", "nan(...)".
scanned<double> scan_double(std::string_view text);

}  // namespace vxfr::detail

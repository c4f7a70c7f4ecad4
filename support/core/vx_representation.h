#pragma once
// How a number is shown: significant digits or decimal places, SI prefixes, digit grouping and
// typographic signs.

#include "support/core/vx_string.h"

#include <cstdint>
#include <utility>

namespace vx {

struct representation {
    enum : std::uint64_t {
        no_prefix = 0x01,       // print in the base unit
        show_sign = 0x02,       // a "+" for positive numbers too
        trim_zeros = 0x04,      // drop trailing fraction zeros, then a trailing decimal separator
        fixed_decimals = 0x08,  // `digits` counts decimal places of the base unit
        limited_digits = 0x10,  // at most 4 (or 3) significant digits, at most `digits` decimals
        group_digits = 0x20,    // thousands and fraction separators every three digits
        general_format = 0x40,  // printf's %g with `digits` significant digits, no prefix
        plus_minus = 0x80,      // the sign always, shown as U+00B1 or U+2213
    };

    string unit;
    // 501 and above stand for digits - 1000, so that negative counts fit; they also lower the
    // cap of `limited_digits` from 4 to 3.
    int digits = 0;
    std::uint64_t flags = 0;
};

// The exponent of an SI prefix ("M" is 6, "m" is -3); 0 for the empty text and unknown prefixes.
int VXMagnitudeForPrefix(const string& prefix);

namespace detail {

// The number text and the unit text (prefix and unit) of `value`.
std::pair<string, string> VXFormatNumberStringComponents(double value, string unit, int digits, std::uint64_t flags);
std::pair<string, string> VXFormatNumberStringComponents(double value, const representation& how);

// Number and unit joined by a no-break space.
string VXFormatNumberString(double value, string unit, int digits, std::uint64_t flags);
string VXFormatNumberString(double value, const representation& how);

}  // namespace detail
}  // namespace vx

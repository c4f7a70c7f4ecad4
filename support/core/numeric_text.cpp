// The numeric members of vx::string: reading user-typed numbers and formatting numbers for display.

#include "support/core/transliteration.h"
#include "support/core/vx_representation.h"
#include "support/core/vx_string.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace vx {

const string string::minus_sign = "\u2212";
const string string::plusminus_sign = "\u00B1";
const string string::minusplus_sign = "\u2213";
const string string::decimal_separator = ".";
const string string::thousands_separator = ",";
const string string::fraction_separator = " ";

namespace {

string transliterated(const string& text) {
    std::string ascii;
    _to_human(text.c_str(), text.c_str() + text.size(), ascii);
    return ascii;
}

// Separators go and the ASCII forms of U+00B1 and U+2213 become plain signs.
string without_separators(string text) {
    text.replace(string::fraction_separator, "");
    text.replace(string::thousands_separator, "");
    text.replace("+/-", "+");
    text.replace("-/+", "-");
    return text;
}

long count_of(const std::string& text, char c) { return std::count(text.begin(), text.end(), c); }

// The conversions below read the cleaned text with std::from_chars rather than strtod and strtoll:
// a Qt application runs under the user's locale, in which strtod may expect "," as decimal point.
// from_chars takes no "+", so a leading one is stepped over.
const char* after_plus(const std::string& text) { return text.data() + (!text.empty() && text.front() == '+' ? 1 : 0); }

}  // namespace

bool string::is_valid_numeric_string() const {
    std::string t = without_separators(transliterated(*this));
    if (count_of(t, '-') + count_of(t, '+') > 1 || count_of(t, '.') > 1) return false;
    std::erase(t, '.');
    const bool has_sign = t.find_first_of("+-") != std::string::npos;
    if (has_sign && t.front() != '+' && t.front() != '-') return false;
    std::erase_if(t, [](char c) { return c == '+' || c == '-'; });
    if (t.empty()) return false;
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

string string::sanitize_numeric_string(const string& text) { return without_separators(transliterated(text)); }

std::optional<double> string::to_double() const {
    if (!is_valid_numeric_string()) return std::nullopt;
    const std::string cleaned = sanitize_numeric_string(*this);
    const char* const end = cleaned.data() + cleaned.size();
    double value = 0;
    const auto [stop, ec] = std::from_chars(after_plus(cleaned), end, value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        // Without an exponent only a long integer part overflows; anything else out of range is a
        // fraction too small for a double, which strtod would have read as zero.
        const auto integer_end = cleaned.find('.');
        const auto first_nonzero = cleaned.find_first_of("123456789");
        if (first_nonzero != std::string::npos && first_nonzero < integer_end) return std::nullopt;
        return cleaned.front() == '-' ? -0.0 : 0.0;
    }
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> string::to_integer() const {
    if (!is_valid_numeric_string()) return std::nullopt;
    const std::string cleaned = sanitize_numeric_string(*this);
    std::int64_t value = 0;
    const auto [stop, ec] = std::from_chars(after_plus(cleaned), cleaned.data() + cleaned.size(), value);
    if (ec == std::errc::result_out_of_range) return std::nullopt;
    // ".5" and "-.5" have no integer digits: like strtoll, that reads as 0.
    if (ec != std::errc()) return 0;
    return value;
}

string string::format(double value, const representation& how) { return detail::VXFormatNumberString(value, how); }

string string::format_integer(long long value) {
    return detail::VXFormatNumberString(
        static_cast<double>(value), "", 0,
        representation::group_digits | representation::fixed_decimals | representation::no_prefix);
}

}  // namespace vx

#include "support/core/vx_representation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace vx {
namespace {

struct si_prefix {
    std::string_view text;
    int exponent;
};

constexpr std::array<si_prefix, 12> si_prefixes{{
    {"P", 15},
    {"T", 12},
    {"G", 9},
    {"M", 6},
    {"k", 3},
    {"", 0},
    {"m", -3},
    {"\u00B5", -6},
    {"n", -9},
    {"p", -12},
    {"f", -15},
    {"a", -18},
}};

// The prefix whose range holds the exponent g of a number's leading digit.
std::string_view prefix_for_exponent(int g) {
    if (g >= 15) return "P";
    if (g < -15) return "a";
    // Round g down to a multiple of three: -1 belongs with -3 (milli), 2 with 0.
    const int floored = g >= 0 ? g / 3 * 3 : -((-g + 2) / 3 * 3);
    for (const auto& prefix : si_prefixes)
        if (prefix.exponent == floored) return prefix.text;
    return "";
}

// printf's "%.*f" / "%.*g" (with "+" when asked), written without the C library so that the
// decimal point is "." whatever the process's locale says.
std::string print(double x, std::chars_format format, int precision, bool plus) {
    std::string text(static_cast<std::size_t>(std::max(precision, 0)) + 48, '\0');
    for (;;) {
        const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), x, format, precision);
        if (ec == std::errc()) {
            text.resize(static_cast<std::size_t>(end - text.data()));
            break;
        }
        text.resize(text.size() * 2);
    }
    if (plus && text.front() != '-') text.insert(0, 1, '+');
    return text;
}

// Typographic signs: with `plus_minus` the leading sign becomes U+00B1 or U+2213; every other
// "-" becomes U+2212.
void rewrite_signs(string& number, std::uint64_t flags) {
    std::string text = number;
    std::string rewritten;
    if ((flags & representation::plus_minus) && !text.empty() && (text.front() == '+' || text.front() == '-')) {
        rewritten = text.front() == '+' ? string::plusminus_sign : string::minusplus_sign;
        text.erase(0, 1);
    }
    for (char c : text) {
        if (c == '-')
            rewritten += string::minus_sign.str();
        else
            rewritten += c;
    }
    number = string(std::move(rewritten));
}

// The power of ten of the leading digit; 0 for zero and for anything not finite.
int leading_exponent(double x) {
    if (x == 0 || !std::isfinite(x)) return 0;
    return static_cast<int>(std::floor(std::log10(std::fabs(x))));
}

// Thousands separators over the integer part, whose leading digit has the power of ten `n`, and
// fraction separators every three of the `d` decimal places.
std::string group(std::string text, int n, int d) {
    const std::string& thousands = string::thousands_separator;
    const std::string& fraction = string::fraction_separator;
    if (n >= 3) {
        const std::size_t point = std::min(text.find(string::decimal_separator.str()), text.size());
        const std::size_t first_digit = text.find_first_of("0123456789");
        for (int k = 1; k <= n / 3; ++k) {
            // A separator never goes before the leading digit, should printing have rounded to
            // fewer integer digits than the exponent promised.
            const std::size_t shift = static_cast<std::size_t>(3 * k);
            if (first_digit == std::string::npos || point < first_digit + shift + 1) break;
            text.insert(point - shift, thousands);
        }
    }
    if (d >= 4) {
        for (int k = 1; k <= (d - 1) / 3; ++k) text.insert(text.size() - static_cast<std::size_t>(d - 3 * k), fraction);
    }
    return text;
}

std::string trim(std::string text) {
    const std::string& point = string::decimal_separator;
    const std::string& fraction = string::fraction_separator;
    if (text.find(point) == std::string::npos) return text;
    for (;;) {
        if (!text.empty() && text.back() == '0') {
            text.pop_back();
        } else if (text.ends_with(fraction)) {
            text.erase(text.size() - fraction.size());
        } else {
            if (text.ends_with(point)) text.erase(text.size() - point.size());
            return text;
        }
    }
}

}  // namespace

int VXMagnitudeForPrefix(const string& prefix) {
    for (const auto& known : si_prefixes)
        if (known.text == prefix.view()) return known.exponent;
    return 0;
}

namespace detail {

std::pair<string, string> VXFormatNumberStringComponents(double value, string unit, int digits, std::uint64_t flags) {
    const int w = digits < 501 ? digits : digits - 1000;
    const int cap = digits < 501 ? 4 : 3;
    const bool signed_output = flags & (representation::show_sign | representation::plus_minus);

    if (std::isnan(value)) return {string("?"), string()};
    if (std::fabs(value) > 1e15) {
        string infinity = value < 0 ? "-Inf" : signed_output ? "+Inf" : "Inf";
        rewrite_signs(infinity, flags);
        return {infinity, string()};
    }

    const double v = std::fabs(value) < 1e-15 ? 0.0 : value;
    const int o = leading_exponent(v);
    int e = w - 1 - o;
    if (flags & representation::fixed_decimals)
        e = w;
    else if (flags & representation::limited_digits)
        e = std::min(cap - 1 - o, w);
    // Halves away from zero; the constant is the largest double below one half, so that a value
    // just below a half is not pushed over by the addition's own rounding.
    const double scale = std::pow(10.0, e);
    const double scaled = v * scale;
    const double J = std::trunc(scaled + std::copysign(0.49999999999999994, scaled)) / scale;

    if (flags & representation::general_format) {
        string number = print(J, std::chars_format::general, w, signed_output);
        rewrite_signs(number, flags);
        return {number, unit};
    }

    const int g = leading_exponent(J);
    const bool prefixed = J != 0 && std::isfinite(J) && !(flags & representation::no_prefix);
    const string prefix = prefixed ? string(prefix_for_exponent(g)) : string();
    const int L = VXMagnitudeForPrefix(prefix);

    int d = std::max(w - 1 - g + L, 0);
    if (flags & representation::fixed_decimals)
        d = std::max(w + L, 0);
    else if (flags & representation::limited_digits)
        d = std::max(std::min(cap - 1 - g + L, w + L), 0);

    string number = print(J / std::pow(10.0, L), std::chars_format::fixed, d, signed_output);
    rewrite_signs(number, flags);
    if (flags & representation::group_digits) number = group(number, g - L, d);
    if (flags & representation::trim_zeros) number = trim(number);

    string unit_text = prefix;
    unit_text += unit.view();
    return {number, unit_text};
}

std::pair<string, string> VXFormatNumberStringComponents(double value, const representation& how) {
    return VXFormatNumberStringComponents(value, how.unit, how.digits, how.flags);
}

string VXFormatNumberString(double value, string unit, int digits, std::uint64_t flags) {
    auto [number, unit_text] = VXFormatNumberStringComponents(value, std::move(unit), digits, flags);
    if (number.empty()) return unit_text;
    if (unit_text.empty()) return number;
    number += "\u00A0";
    number += unit_text.view();
    return number;
}

string VXFormatNumberString(double value, const representation& how) {
    return VXFormatNumberString(value, how.unit, how.digits, how.flags);
}

}  // namespace detail
}  // namespace vx

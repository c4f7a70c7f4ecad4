#include "engine/text/decimal_fast_path.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace vxfr {

namespace {

// __extension__: GCC and Clang have the type, ISO C++ does not.
__extension__ typedef unsigned __int128 u128;

// 5^27 < 2^63: a 53-bit significand times any of these fits 116 bits.
constexpr int max_scale = 27;
// %.Ne keeps its N + 1 digits in one 64-bit integer.
constexpr int max_scientific_precision = 17;
// The longest texts: a sign, 28 digits and the point of %.27f; sign, 18 digits, point and a
// three-digit exponent of %.17e.
static_assert(1 + (max_scale + 1) + 1 <= decimal_fast_path_chars);
static_assert(1 + (max_scientific_precision + 1) + 1 + 5 <= decimal_fast_path_chars);

constexpr std::array<std::uint64_t, max_scale + 1> powers_of_5 = [] {
    std::array<std::uint64_t, max_scale + 1> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 5;
    return p;
}();

constexpr std::array<std::uint64_t, 20> powers_of_10 = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
}();

// 10^-27 to 10^27, the negative ones rounded: good for a first guess only.
constexpr std::array<double, 2 * max_scale + 1> rough_powers_of_10 = [] {
    std::array<double, 2 * max_scale + 1> p{};
    p[max_scale] = 1.0;
    for (std::size_t k = 1; k <= max_scale; ++k) {
        p[max_scale + k] = p[max_scale + k - 1] * 10.0;
        p[max_scale - k] = p[max_scale - k + 1] / 10.0;
    }
    return p;
}();

struct binary_parts {
    std::uint64_t significand;  // m, not 0
    int exponent;               // q: the value is m * 2^q
};

binary_parts split(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) return {fraction, -1074};  // subnormal
    return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

// Where the part below the integer lies against one half.
enum class rest { below_half, half, above_half };

rest compare_with_half(u128 remainder, u128 divisor) {
    const u128 twice = remainder << 1;  // remainder < divisor < 2^127
    return twice < divisor ? rest::below_half : twice == divisor ? rest::half : rest::above_half;
}

struct scaled_value {
    std::uint64_t whole;
    rest fraction;

    // Ties go to even, as printf rounds in the default rounding mode.
    std::uint64_t nearest() const {
        return whole + ((fraction == rest::above_half || (fraction == rest::half && (whole & 1) != 0)) ? 1 : 0);
    }
};

// (m * 2^q) * 10^scale, split into its integer part and the rest; nullopt when the integer part
// would not fit 63 bits or the arithmetic 128.
std::optional<scaled_value> scale_exactly(binary_parts v, int scale) {
    constexpr std::uint64_t largest_whole = std::uint64_t{1} << 63;
    if (scale > max_scale || scale < -max_scale) return std::nullopt;
    if (scale >= 0) {
        const u128 product = static_cast<u128>(v.significand) * powers_of_5[static_cast<std::size_t>(scale)];
        const int shift = v.exponent + scale;
        if (shift >= 0) {
            if (shift >= 64 || product >= (static_cast<u128>(largest_whole) >> shift)) return std::nullopt;
            return scaled_value{static_cast<std::uint64_t>(product << shift), rest::below_half};
        }
        const int down = -shift;
        // product < 2^116, so beyond 117 bits down it is below one half.
        if (down >= 118) return scaled_value{0, rest::below_half};
        const u128 whole = product >> down;
        if (whole >= largest_whole) return std::nullopt;
        const u128 one = static_cast<u128>(1) << down;
        return scaled_value{static_cast<std::uint64_t>(whole), compare_with_half(product & (one - 1), one)};
    }
    const std::uint64_t five = powers_of_5[static_cast<std::size_t>(-scale)];
    const int shift = v.exponent + scale;  // the value is m * 2^shift / 5^-scale
    u128 numerator = v.significand;
    u128 divisor = five;
    if (shift >= 0) {
        if (shift > 127 - 53) return std::nullopt;
        numerator <<= shift;
    } else {
        if (-shift > 127 - 63) return std::nullopt;
        divisor <<= -shift;
    }
    const u128 whole = numerator / divisor;
    if (whole >= largest_whole) return std::nullopt;
    return scaled_value{static_cast<std::uint64_t>(whole), compare_with_half(numerator % divisor, divisor)};
}

constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

void put_pair(char* out, std::uint32_t pair) { std::memcpy(out, digit_pairs.data() + 2 * pair, 2); }

// The 8 digits of n < 10^8 as four pairs that do not wait for one another.
void put_eight(char* out, std::uint32_t n) {
    const std::uint32_t high = n / 10000;
    const std::uint32_t low = n % 10000;
    put_pair(out, high / 100);
    put_pair(out + 2, high % 100);
    put_pair(out + 4, low / 100);
    put_pair(out + 6, low % 100);
}

// Writes `digits` as exactly `count` decimal digits, zeros in front. Eight at a time, because a
// chain of divisions by 10 would be most of the cost of a number.
char* put_digits(char* out, std::uint64_t digits, int count) {
    int at = count;
    for (; at >= 8; at -= 8) {
        put_eight(out + at - 8, static_cast<std::uint32_t>(digits % 100000000));
        digits /= 100000000;
    }
    auto rest = static_cast<std::uint32_t>(digits);
    for (; at >= 2; at -= 2) {
        put_pair(out + at - 2, rest % 100);
        rest /= 100;
    }
    if (at == 1) out[0] = static_cast<char>('0' + rest % 10);
    return out + count;
}

int decimal_length(std::uint64_t n) {
    // n has `bits` binary digits, so floor((bits - 1) * log10 2) + 1 is its length or one less.
    const int bits = 64 - std::countl_zero(n | 1);
    const int guess = (((bits - 1) * 1233) >> 12) + 1;
    return guess < 20 && n >= powers_of_10[static_cast<std::size_t>(guess)] ? guess + 1 : guess;
}

// 10^0 to 10^22, each exact in a double.
constexpr std::array<double, 23> exact_powers_of_10 = [] {
    std::array<double, 23> p{};
    p[0] = 1.0;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10.0;
    return p;
}();

// round(magnitude * 10^precision) from one product in double arithmetic. Below 2^52 every
// halfway point between integers is a double, and the product is rounded once, to the nearest
// double: it lies on the same side of a halfway point as the exact product, or on the point
// itself. Only then, and for products too large, is the exact path needed.
std::optional<std::uint64_t> nearest_scaled_quickly(double magnitude, int precision) {
    if (precision >= static_cast<int>(exact_powers_of_10.size())) return std::nullopt;
    const double scaled = magnitude * exact_powers_of_10[static_cast<std::size_t>(precision)];
    if (!(scaled < 0x1p52)) return std::nullopt;
    // Adding and taking away 2^52 rounds to an integer, ties to even, without a library call.
    const double nearest = (scaled + 0x1p52) - 0x1p52;
    if (!(std::fabs(scaled - nearest) < 0.5)) return std::nullopt;
    return static_cast<std::uint64_t>(nearest);
}

}  // namespace

char* scientific_fast(char* out, double value, int precision) {
    if (!std::isfinite(value) || precision < 0 || precision > max_scientific_precision) return nullptr;
    const std::uint64_t lowest = powers_of_10[static_cast<std::size_t>(precision)];
    const std::uint64_t beyond = lowest * 10;

    std::uint64_t digits = 0;
    int exponent = 0;
    if (value != 0) {
        const binary_parts parts = split(std::fabs(value));
        const int top_bit = parts.exponent + 63 - std::countl_zero(parts.significand);
        // floor(top_bit * log10 2) is the decimal exponent or one less; a comparison settles most
        // of the rest, and the loop below whatever an inexact power of ten leaves.
        exponent = (top_bit * 78913) >> 18;
        if (exponent + 1 >= -max_scale && exponent + 1 <= max_scale &&
            std::fabs(value) >= rough_powers_of_10[static_cast<std::size_t>(exponent + 1 + max_scale)])
            ++exponent;
        for (int moves = 0;; ++moves) {
            const std::optional<scaled_value> scaled = scale_exactly(parts, precision - exponent);
            if (!scaled || moves > 2) return nullptr;
            // The exponent is right when the value times 10^(precision - exponent) has
            // precision + 1 digits before the point.
            if (scaled->whole >= beyond) {
                ++exponent;
            } else if (scaled->whole < lowest) {
                --exponent;
            } else {
                digits = scaled->nearest();
                // Rounding up to the next power of ten moves the exponent on, as printf does.
                if (digits == beyond) {
                    digits = lowest;
                    ++exponent;
                }
                break;
            }
        }
    }

    // Without a branch: the signs of measured values are as good as random.
    *out = '-';
    out += std::signbit(value) ? 1 : 0;
    // The digits go one place to the right, and the first moves in front of the point.
    put_digits(out + 1, digits, precision + 1);
    out[0] = out[1];
    if (precision > 0) {
        out[1] = '.';
        out += precision + 2;
    } else {
        out += 1;
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const auto size = static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent);
    return put_digits(out, size, size < 100 ? 2 : 3);
}

char* fixed_fast(char* out, double value, int precision) {
    if (!std::isfinite(value) || precision < 0 || precision > max_scale) return nullptr;
    std::uint64_t digits = 0;
    if (value != 0) {
        if (const std::optional<std::uint64_t> quick = nearest_scaled_quickly(std::fabs(value), precision)) {
            digits = *quick;
        } else {
            const std::optional<scaled_value> scaled = scale_exactly(split(std::fabs(value)), precision);
            if (!scaled) return nullptr;
            digits = scaled->nearest();
        }
    }

    // printf keeps the sign of a negative value that rounds to zero, and of -0.
    if (std::signbit(value)) *out++ = '-';
    // Beyond 10^19 the digits, below 2^63, are all fraction.
    const bool has_whole = precision < static_cast<int>(powers_of_10.size());
    const std::uint64_t whole = has_whole ? digits / powers_of_10[static_cast<std::size_t>(precision)] : 0;
    out = put_digits(out, whole, decimal_length(whole));
    if (precision > 0) {
        *out++ = '.';
        out =
            put_digits(out, has_whole ? digits % powers_of_10[static_cast<std::size_t>(precision)] : digits, precision);
    }
    return out;
}

}  // namespace vxfr

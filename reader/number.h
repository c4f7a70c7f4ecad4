#pragma once
// The raw value of one record field and its conversion to double.

#include <bit>
#include <cstdint>

namespace vxfr {

// Sign-extends the low `width` bits of `value`; widths above 63 leave it unchanged. Defined here,
// as is the conversion below, so that decoding loops convert without a call.
inline std::int64_t fix_sign(std::int64_t value, std::int32_t width) {
    if (width > 63) return value;
    const auto bits = static_cast<std::uint64_t>(value);
    // Shifting by a negative count is undefined; a field without bits takes its sign from bit
    // 63, the rule a zero width has always followed (a zero-width field holds 0 and stays 0).
    if (width <= 0) return (bits >> 63) != 0 ? -1 : 0;
    const std::uint64_t mask = ~std::uint64_t{0} << width;
    const bool negative = ((bits >> (width - 1)) & 1) != 0;
    return static_cast<std::int64_t>(negative ? bits | mask : bits & ~mask);
}

struct Number {
    std::uint64_t bits = 0;
    std::int32_t width = 0;
    char type = 0;

    explicit operator double() const {
        switch (type) {
        case 'u':
        case 'b':
        case 'p': return static_cast<double>(bits);
        case 's':
        case 'z': return static_cast<double>(fix_sign(static_cast<std::int64_t>(bits), width));
        case 'f':
            if (width == 64) return std::bit_cast<double>(bits);
            if (width == 32) return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
            return 0.0;
        default: return 0.0;
        }
    }
};

// Compare the conversions to double, so a NaN never equals anything.
bool operator==(const Number& a, const Number& b);
bool operator!=(const Number& a, const Number& b);

}  // namespace vxfr

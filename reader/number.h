#pragma once
// The raw value of one record field and its conversion to double.

#include <cstdint>

namespace vxfr {

// Sign-extends the low `width` bits of `value`; widths above 63 leave it unchanged.
std::int64_t fix_sign(std::int64_t value, std::int32_t width);

struct Number {
    std::uint64_t bits = 0;
    std::int32_t width = 0;
    char type = 0;

    explicit operator double() const;
};

// Compare the conversions to double, so a NaN never equals anything.
bool operator==(const Number& a, const Number& b);
bool operator!=(const Number& a, const Number& b);

}  // namespace vxfr

/*
 * Tests fix_sign, the conversion of Number to double, and Number equality, each against a
 * constexpr table of cases. Each test walks its table in one loop, and SCOPED_TRACE tags any
 * failure with the inputs of that case. Conversion results go through same_double, so a 0.0 given
 * where -0.0 is expected fails, while any NaN matches any NaN.
 */
#include "reader/number.h"

#include "tests/reader/parser_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace vxfr {
namespace {

using test::same_double;

// The extreme values used as inputs and expected results at the edges of fix_sign's range.
constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int32_t min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t max32 = std::numeric_limits<std::int32_t>::max();

// One fix_sign input and its expected result. The table treats bit width-1 as the sign bit and
// discards the bits above it: 0x17F at width 8 keeps 0x7F, whose bit 7 is clear, so the result is
// 127. 0x80 at width 8 gives -128. Widths of 64 and more return the value unchanged. By the table,
// widths of 0 or less give 0 or -1 from bit 63 alone.
struct fix_sign_case {
    std::int64_t value;
    std::int32_t width;
    std::int64_t expected;
};

// Widths 0, 63 and 64 and negative widths are where a plain shift would be undefined.
constexpr fix_sign_case fix_sign_cases[] = {
    {0xFF, 8, -1},
    {0x7F, 8, 127},
    {0x80, 8, -128},
    {0x17F, 8, 127},  // bits above the field are cleared
    {0x1FF, 8, -1},
    {0x800000, 24, -8388608},
    {0x7FFFFF, 24, 8388607},
    {1, 1, -1},
    {0, 1, 0},
    {2, 1, 0},
    {0x4000000000000000, 63, -0x4000000000000000},
    {max64, 63, -1},
    {min64, 63, 0},
    {0x3FFFFFFFFFFFFFFF, 63, 0x3FFFFFFFFFFFFFFF},
    {min64, 64, min64},
    {-5, 64, -5},
    {0x7F, 64, 0x7F},
    {-5, 100, -5},
    {0x80, max32, 0x80},
    {0, 0, 0},
    {max64, 0, 0},
    {min64, 0, -1},
    {-1, -1, -1},
    {5, -8, 0},
    {min64, min32, -1},
};

TEST(FixSign, ExtendsBitWidthMinusOne) {
    for (const fix_sign_case& c : fix_sign_cases) {
        // One test covers every case, so the trace is what tells apart a failing value and width.
        SCOPED_TRACE(testing::Message() << "value " << c.value << " width " << c.width);
        EXPECT_EQ(fix_sign(c.value, c.width), c.expected);
    }
}

// The float overload widens the 32-bit pattern into the low bits of a uint64 with the upper bits
// zero, which is how a 32-bit 'f' Number holds its value.
constexpr std::uint64_t bits_of(double d) { return std::bit_cast<std::uint64_t>(d); }
constexpr std::uint64_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

// A Number built from bits, width and type, and the double its explicit conversion must give.
struct conversion_case {
    Number number;
    double expected;
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// By the table, 'u', 'b' and 'p' read unsigned, and 's' and 'z' sign-extend at the width. 'f'
// reads an IEEE value only at widths 32 and 64, with only the low 32 bits counting at width 32.
// Other widths, unknown types and width 0 all give 0.0. The 64-bit all-ones 'u' case expects 2^64,
// because 2^64-1 rounds up to that in a double's 53-bit mantissa.
constexpr conversion_case conversion_cases[] = {
    {{255, 8, 'u'}, 255.0},
    {{~std::uint64_t{0}, 64, 'u'}, 18446744073709551616.0},
    {{0xA5, 8, 'b'}, 165.0},
    {{0xA5, 8, 'p'}, 165.0},
    {{0xFF, 8, 's'}, -1.0},
    {{0x8000, 16, 's'}, -32768.0},
    {{0x7FFF, 16, 's'}, 32767.0},
    {{0xFFF, 12, 'z'}, -1.0},
    {{0x8000000000000000, 64, 's'}, -9223372036854775808.0},
    {{0xFF, 0, 's'}, 0.0},
    {{bits_of(1.5), 64, 'f'}, 1.5},
    {{bits_of(-0.0), 64, 'f'}, -0.0},
    {{bits_of(inf), 64, 'f'}, inf},
    {{bits_of(nan), 64, 'f'}, nan},
    {{bits_of(-0.25f), 32, 'f'}, -0.25},
    {{0xFFFFFFFF00000000 | bits_of(2.5f), 32, 'f'}, 2.5},  // only the low 32 bits count
    {{bits_of(1.5), 16, 'f'}, 0.0},
    {{bits_of(1.5), 63, 'f'}, 0.0},
    {{5, 8, 'x'}, 0.0},
    {{5, 8, 0}, 0.0},
};

TEST(Number, ConvertsToDoubleByType) {
    for (const conversion_case& c : conversion_cases) {
        SCOPED_TRACE(testing::Message() << "type '" << c.number.type << "' width " << c.number.width << " bits 0x"
                                        << std::hex << c.number.bits);
        // The explicit conversion operator is the thing under test, not a named accessor.
        const auto value = static_cast<double>(c.number);
        EXPECT_TRUE(same_double(value, c.expected)) << value << " instead of " << c.expected;
    }
}

// Two Numbers and whether == holds between them.
struct equality_case {
    Number a;
    Number b;
    bool equal;
};

// Equality compares the converted doubles, not the bits. 8-bit and 16-bit all-ones 's' are both
// -1, so they compare equal. NaN is never equal to itself, 0.0 equals -0.0, and an unknown type
// converts to 0.0, so it equals a 'u' zero.
constexpr equality_case equality_cases[] = {
    {{0xA5, 8, 'u'}, {0xA5, 8, 'u'}, true},
    {{0xA5, 8, 'u'}, {0xA5, 8, 's'}, false},  // 165 against -91
    {{2, 8, 'u'}, {bits_of(2.0), 64, 'f'}, true},
    {{0xFF, 8, 's'}, {0xFFFF, 16, 's'}, true},
    {{bits_of(nan), 64, 'f'}, {bits_of(nan), 64, 'f'}, false},
    {{0, 64, 'f'}, {bits_of(-0.0), 64, 'f'}, true},
    {{1, 8, 'u'}, {1, 8, 'x'}, false},
    {{0, 8, 'u'}, {1, 8, 'x'}, true},
};

TEST(Number, ComparesTheDoubleValues) {
    for (const equality_case& c : equality_cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.a.type << "' 0x" << std::hex << c.a.bits << " against '" << c.b.type
                                        << "' 0x" << c.b.bits);
        // == and != are both checked, so that neither one drifts from the other.
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

}  // namespace
}  // namespace vxfr

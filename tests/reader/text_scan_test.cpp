/*
 * Tests scan_unsigned, scan_signed and scan_double, which read a number from a string_view and
 * return its value and the count of characters taken, and tests the ASCII character class checks.
 * The first test takes the C library as its reference: strtoull and strtoll with base 0, and
 * strtod, run on a NUL-terminated copy of each text. Every view of the same text must then give
 * the same values and lengths. The second test cuts a longer buffer short and expects scanning to
 * stop at the end of the view. The third checks that bytes outside ASCII belong to no class.
 */
#include "reader/text_scan.h"

#include "tests/reader/parser_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace vxfr::detail {
namespace {

using test::same_double;
using test::unterminated_text;

// The scanners must read exactly what the C library's conversions read from the same text
// when it is terminated; the library (in the "C" locale of the test process) is the reference.
// clang-format off
constexpr std::string_view library_cases[] = {
    "", " ", "-", "+", "+-1", "abc", "_1", "\xA0" "1", "1,5", "1_000",
    "0", "-0", "123", "  42", "\t\n\v\f\r7", "+5", "-5", "00012",
    "010", "08", "0777", "09",
    "0x1F", "0X1f", "0x", "0xg", "0x.8", "-0x10", "0x1.8p1", "0x1p3", "0x1p", "0xp1", "0X.8P-1",
    "0x1P-1074", "0x1.fffffffffffffp1023", "0x1p1024",
    "18446744073709551615", "18446744073709551616", "-18446744073709551615", "-18446744073709551616",
    "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
    "0xFFFFFFFFFFFFFFFF", "0x10000000000000000", "99999999999999999999999",
    "1.5", "1e5", ".5", "5.", ".", "e5", "1e", "1e+", "1e+5x", "1E-2", "-.25e1",
    "inf", "INF", "-Infinity", "infinity", "infinit", "Infinity5", "infx",
    "nan", "NaN(123abc)", "nan(", "nan(1", "nan()", "nan(_)", "nan(a-b)", "-nan",
    "1e400", "-1e400", "1e-400", "4.9e-324", "2.4703282292062328e-324", "2.2250738585072011e-308",
    "0.1", "123456789012345678901234567890", "0.000000000000000000000000000001e30",
};
// clang-format on

TEST(TextScan, ReadsWhatTheCLibraryReads) {
    for (const std::string_view text : library_cases) {
        SCOPED_TRACE(std::string("text \"") + std::string(text) + "\"");
        const std::string terminated(text);
        const char* begin = terminated.c_str();
        char* end = nullptr;
        // Base 0 lets the prefix choose the base. So "010" is octal 8, "0x1F" is hex, and "08"
        // reads only "0", taking 1 character.
        const std::uint64_t u = std::strtoull(begin, &end, 0);
        // The length is what the scanner must report: 0 when no number starts the text, as with ""
        // or "abc", even after leading spaces.
        const auto u_length = static_cast<std::size_t>(end - begin);
        const std::int64_t s = std::strtoll(begin, &end, 0);
        const auto s_length = static_cast<std::size_t>(end - begin);
        const double d = std::strtod(begin, &end);
        const auto d_length = static_cast<std::size_t>(end - begin);

        const unterminated_text input(text);
        for (const std::string_view view : input.views()) {
            const auto unsigned_result = scan_unsigned(view);
            EXPECT_EQ(unsigned_result.value, u);
            EXPECT_EQ(unsigned_result.length, u_length);
            const auto signed_result = scan_signed(view);
            EXPECT_EQ(signed_result.value, s);
            EXPECT_EQ(signed_result.length, s_length);
            const auto double_result = scan_double(view);
            // A plain == would fail for the NaN cases, since NaN never equals itself.
            EXPECT_TRUE(same_double(double_result.value, d)) << double_result.value << " != " << d;
            EXPECT_EQ(double_result.length, d_length);
        }
    }
}

// The memory after a view may hold anything; a terminated copy would read on into it.
struct view_case {
    // buffer is the full text, of which only the first view_length characters are visible. The
    // other fields are the expected value and length for the integer scanners and for scan_double.
    std::string_view buffer;
    std::size_t view_length;
    std::int64_t integer;
    std::size_t integer_length;
    double floating;
    std::size_t floating_length;
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// clang-format off
constexpr view_case view_cases[] = {
    {"123456", 3, 123, 3, 123, 3},
    {"0x1fff", 4, 31, 4, 31, 4},
    {"1.5e3", 3, 1, 1, 1.5, 3},
    {"1e5", 2, 1, 1, 1, 1},
    {"0x1p4", 4, 1, 3, 1, 3},
    {"-0x", 3, 0, 2, -0.0, 2},
    {"infinity", 5, 0, 0, inf, 3},
    {"nan(12)", 6, 0, 0, nan, 3},
    {"  7", 2, 0, 0, 0, 0},
};
// clang-format on

TEST(TextScan, StopsAtTheEndOfTheView) {
    for (const view_case& c : view_cases) {
        // Only the view is scanned, so "1.5e3" cut to "1.5" gives 1.5 over 3 characters. "0x1p4"
        // cut to "0x1p" gives 1 over 3, because an exponent with no digits is not taken.
        // "infinity" cut to "infin" reads just "inf". "  7" cut to "  " reads nothing, with length
        // 0.
        const std::string_view view = c.buffer.substr(0, c.view_length);
        SCOPED_TRACE(std::string("view \"") + std::string(view) + "\"");
        const auto u = scan_unsigned(view);
        EXPECT_EQ(u.value, static_cast<std::uint64_t>(c.integer));
        EXPECT_EQ(u.length, c.integer_length);
        const auto s = scan_signed(view);
        EXPECT_EQ(s.value, c.integer);
        EXPECT_EQ(s.length, c.integer_length);
        const auto d = scan_double(view);
        EXPECT_TRUE(same_double(d.value, c.floating)) << d.value;
        EXPECT_EQ(d.length, c.floating_length);
    }
}

struct class_case {
    char c;
    bool space;
    bool digit;
    bool alpha;
};

// clang-format off
constexpr class_case class_cases[] = {
    {' ', true, false, false},   {'\t', true, false, false}, {'\v', true, false, false},
    {'\r', true, false, false},  {'\0', false, false, false}, {'\x1f', false, false, false},
    {'0', false, true, false},   {'9', false, true, false},  {'/', false, false, false},
    {':', false, false, false},  {'a', false, false, true},  {'Z', false, false, true},
    {'@', false, false, false},  {'[', false, false, false}, {'`', false, false, false},
    {'{', false, false, false},  {'_', false, false, false}, {'\xA0', false, false, false},
    {'\xC3', false, false, false}, {'\xE9', false, false, false}, {'\xFF', false, false, false},
};
// clang-format on

TEST(TextScan, CharacterClassesAreAsciiOnly) {
    for (const class_case& c : class_cases) {
        // The byte is printed as an unsigned number, so non-ASCII bytes show as 160 to 255 rather
        // than negative.
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.c)));
        // '\v' counts as space, while '\0' and '\x1f' count as nothing. So do 0xA0, 0xC3, 0xE9 and
        // 0xFF, each of which some locales would class as a space or a letter.
        EXPECT_EQ(is_ascii_space(c.c), c.space);
        EXPECT_EQ(is_ascii_digit(c.c), c.digit);
        EXPECT_EQ(is_ascii_alpha(c.c), c.alpha);
        EXPECT_EQ(is_ascii_alnum(c.c), c.digit || c.alpha);
    }
}

}  // namespace
}  // namespace vxfr::detail

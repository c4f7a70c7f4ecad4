/*
 * Table test of vx::string's numeric text: is_valid_numeric_string, sanitize_numeric_string,
 * to_double, to_integer, and the sign and separator constants. Cleaning drops grouping spaces
 * (including the no-break kinds) and commas, turns the Unicode minus and dash into '-', turns
 * plus-minus into '+' and turns minus-plus into '-'. For example, "1 000,5" becomes 10005. A comma
 * is never read as a decimal point here.
 */
#include "support/core/vx_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// One row. nullopt in a conversion means that conversion fails. Text the table marks invalid still
// has a cleaned form.
struct parse_case {
    std::string text;
    bool valid;
    std::string cleaned;  // sanitize_numeric_string
    std::optional<double> as_double;
    // to_integer truncates toward zero: 12.7 gives 12 and -0.9 gives 0. A value outside int64
    // gives nullopt.
    std::optional<std::int64_t> as_integer;
};

// Twenty nines exceed the int64 maximum of 9223372036854775807, so to_double gives 1e20 and
// to_integer gives none.
const std::string twenty_nines(20, '9');
// 400 nines overflow a double to infinity, and the rows expect that result to be reported as
// nullopt.
const std::string four_hundred_nines(400, '9');
// A value below the smallest double reads as 0.0, and its integer part is 0.
const std::string tiny = "0." + std::string(400, '0') + "1";
constexpr auto none = std::nullopt;

// clang-format off
const parse_case parse_cases[] = {
    {"1,234.5", true, "1234.5", 1234.5, 1234},
    {"1 000,5", true, "10005", 10005, 10005},
    {"\u22123", true, "-3", -3, -3},
    {"\u00B1" "0.5", true, "+0.5", 0.5, 0},
    {"\u2213" "0.5", true, "-0.5", -0.5, 0},
    {"12.7", true, "12.7", 12.7, 12},
    {"-0.9", true, "-0.9", -0.9, 0},
    {"5.", true, "5.", 5, 5},
    {".5", true, ".5", 0.5, 0},
    {"-.5", true, "-.5", -0.5, 0},
    {"+5", true, "+5", 5, 5},
    {"12 345 678", true, "12345678", 12345678, 12345678},
    {"1\u00A0" "000", true, "1000", 1000, 1000},  // no-break space
    {"1\u202F" "000", true, "1000", 1000, 1000},  // narrow no-break space
    {"\u2013" "5", true, "-5", -5, -5},           // en dash
    {" 7 ", true, "7", 7, 7},
    {"1,2,3", true, "123", 123, 123},  // grouping is dropped, not checked
    {"0.050 000 190 735", true, "0.050000190735", 0.050000190735, 0},
    {twenty_nines, true, twenty_nines, 1e20, none},
    {"9223372036854775807", true, "9223372036854775807", 9223372036854775807.0,
     std::numeric_limits<std::int64_t>::max()},
    {"-9223372036854775808", true, "-9223372036854775808", -9223372036854775808.0,
     std::numeric_limits<std::int64_t>::min()},
    {"9223372036854775808", true, "9223372036854775808", 9223372036854775808.0, none},
    {four_hundred_nines, true, four_hundred_nines, none, none},  // beyond a double: infinite
    {tiny, true, tiny, 0.0, 0},                                  // below a double: zero
    // Not numbers.
    {"", false, "", none, none},
    {".", false, ".", none, none},
    {"+", false, "+", none, none},
    {"-", false, "-", none, none},
    {"\u2212", false, "-", none, none},
    {"-.", false, "-.", none, none},
    {"1.2.3", false, "1.2.3", none, none},
    {"+-1", false, "+-1", none, none},
    {"\u00B1\u2212" "1", false, "+-1", none, none},
    {"1-", false, "1-", none, none},
    {"1e5", false, "1e5", none, none},
    {"5k", false, "5k", none, none},
    {"5 \u00B5", false, "5u", none, none},
    {"0x1F", false, "0x1F", none, none},
    {"1\xE2\x88", false, "1?", none, none},  // a minus sign cut off by the end of the text
    {std::string("1\0" "2", 3), false, std::string("1\0" "2", 3), none, none},
};
// clang-format on

TEST(NumericText, ParsesTable) {
    for (const auto& c : parse_cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
        const vx::string text(c.text);
        EXPECT_EQ(text.is_valid_numeric_string(), c.valid);
        EXPECT_EQ(vx::string::sanitize_numeric_string(text).str(), c.cleaned);
        // Compares as optionals, so a row expecting nullopt fails if a value comes back, and the
        // other way round.
        EXPECT_EQ(text.to_double(), c.as_double);
        EXPECT_EQ(text.to_integer(), c.as_integer);
    }
}

// The fraction separator is a space, while the thousands separator constant is a comma.
TEST(NumericText, SignAndSeparatorConstants) {
    struct constant_case {
        const vx::string& constant;
        const char* text;
    };
    // clang-format off
    const constant_case cases[] = {
        {vx::string::minus_sign, "\u2212"},         {vx::string::plusminus_sign, "\u00B1"},
        {vx::string::minusplus_sign, "\u2213"},     {vx::string::decimal_separator, "."},
        {vx::string::thousands_separator, ","},    {vx::string::fraction_separator, " "},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(c.constant.str(), c.text);
}

}  // namespace

/*
 * Table tests for vx number formatting. Each row's value, unit, digit count and flag bits go
 * through VXFormatNumberStringComponents, VXFormatNumberString and vx::string::format, which must
 * agree. The first returns the number and the prefixed unit separately; the other two join them
 * with a no-break space, or give the number alone when the unit text is empty. Further tables
 * cover integer formatting and the mapping from an SI prefix text to its power of ten.
 */
#include "support/core/vx_representation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using R = vx::representation;

// Grouping, trimming and no prefix together. In the 11-digit rows this gives commas before the
// decimal point, spaces between groups of three after it, and no trailing zeros.
constexpr std::uint64_t field_flags = R::group_digits | R::trim_zeros | R::no_prefix;  // 37
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// UTF-8 literals joined into the expected strings by adjacent-literal concatenation. The formatter
// puts a no-break space between number and unit, and writes negatives with a true minus sign
// rather than a hyphen.
#define NBSP "\u00A0"
#define MINUS "\u2212"

// digits counts significant digits by default and decimal places under fixed_decimals. number and
// unit_text are the two parts the components function returns, and joined is the text all three
// functions must produce.
struct format_case {
    double value;
    const char* unit;
    int digits;
    std::uint64_t flags;
    const char* number;     // first of the components
    const char* unit_text;  // second of the components: prefix and unit
    const char* joined;
};

// clang-format off
const format_case format_cases[] = {
    // The megabyte field of the options dialog.
    {500, "", 11, field_flags, "500", "", "500"},
    {0.05, "", 11, field_flags, "0.05", "", "0.05"},
    {1234.5, "", 11, field_flags, "1,234.5", "", "1,234.5"},
    {1e9, "", 11, field_flags, "1,000,000,000", "", "1,000,000,000"},
    {0.123456, "", 11, field_flags, "0.123 456", "", "0.123 456"},
    {52429.0 / 1048576.0, "", 11, field_flags, "0.050 000 190 735", "", "0.050 000 190 735"},
    // Significant digits with SI prefixes.
    {1234.5, "V", 4, 0, "1.235", "kV", "1.235" NBSP "kV"},
    {0.0012345, "V", 3, 0, "1.23", "mV", "1.23" NBSP "mV"},
    {0.000999, "s", 2, 0, "1.0", "ms", "1.0" NBSP "ms"},  // the rounding carries into milli
    {999.96, "", 4, 0, "1.000", "k", "1.000" NBSP "k"},
    {4.7e-6, "F", 2, 0, "4.7", "\u00B5F", "4.7" NBSP "\u00B5F"},
    {2.2e-17, "F", 2, 0, "0.0", "F", "0.0" NBSP "F"},  // below 1e-15 counts as zero
    {0, "V", 3, 0, "0.00", "V", "0.00" NBSP "V"},
    {0, "", 3, 0, "0.00", "", "0.00"},
    {-0.0, "", 2, 0, "0.0", "", "0.0"},
    {1234567, "Hz", 7, 0, "1.234567", "MHz", "1.234567" NBSP "MHz"},
    {1234567, "Hz", 7, R::no_prefix, "1234567", "Hz", "1234567" NBSP "Hz"},
    // Signs.
    {0.5, "V", 3, R::plus_minus, "\u00B1" "500", "mV", "\u00B1" "500" NBSP "mV"},
    {-0.5, "V", 3, R::plus_minus, "\u2213" "500", "mV", "\u2213" "500" NBSP "mV"},
    {2.5, "A", 2, R::show_sign, "+2.5", "A", "+2.5" NBSP "A"},
    {-2.5, "A", 2, R::show_sign, MINUS "2.5", "A", MINUS "2.5" NBSP "A"},
    {-2.5, "A", 2, 0, MINUS "2.5", "A", MINUS "2.5" NBSP "A"},
    // Decimal places, and rounding of halves away from zero.
    {12.3456, "Hz", 2, R::fixed_decimals, "12.35", "Hz", "12.35" NBSP "Hz"},
    {0.125, "", 2, R::fixed_decimals | R::no_prefix, "0.13", "", "0.13"},
    {-0.125, "", 2, R::fixed_decimals | R::no_prefix, MINUS "0.13", "", MINUS "0.13"},
    {2.5, "", 0, R::fixed_decimals | R::no_prefix, "3", "", "3"},
    {0.49999999999999994, "", 0, R::fixed_decimals | R::no_prefix, "0", "", "0"},
    {1234.5, "", 998, R::fixed_decimals | R::no_prefix, "1200", "", "1200"},  // 998 is -2 places
    {0.0123, "V", 3, R::fixed_decimals, "12", "mV", "12" NBSP "mV"},           // places of volts
    // At most four (or three) significant digits.
    {3.14159, "V", 10, R::limited_digits, "3.142", "V", "3.142" NBSP "V"},
    {3.14159, "V", 1002, R::limited_digits, "3.14", "V", "3.14" NBSP "V"},
    {3.14159, "V", 1, R::limited_digits, "3.1", "V", "3.1" NBSP "V"},
    // printf's general form keeps the unit as it is and rewrites the exponent's minus.
    {123456.789, "", 6, R::general_format, "123457", "", "123457"},
    {123456.789, "", 6, R::general_format | R::show_sign, "+123457", "", "+123457"},
    {1.5e-7, "s", 3, R::general_format, "1.5e" MINUS "07", "s", "1.5e" MINUS "07" NBSP "s"},
    // Not a number, and magnitudes above 1e15, lose their unit.
    {nan, "V", 3, 0, "?", "", "?"},
    {-2e16, "V", 3, 0, MINUS "Inf", "", MINUS "Inf"},
    {2e16, "V", 3, 0, "Inf", "", "Inf"},
    {2e16, "V", 3, R::show_sign, "+Inf", "", "+Inf"},
    {2e16, "V", 3, R::plus_minus, "\u00B1" "Inf", "", "\u00B1" "Inf"},
    {-2e16, "V", 3, R::plus_minus, "\u2213" "Inf", "", "\u2213" "Inf"},
    {std::numeric_limits<double>::infinity(), "V", 3, 0, "Inf", "", "Inf"},
    {1e15, "", 0, R::fixed_decimals | R::no_prefix | R::group_digits, "1,000,000,000,000,000", "",
     "1,000,000,000,000,000"},
    // Grouping without trimming, and trimming without grouping.
    {0.123456, "", 11, R::group_digits | R::no_prefix, "0.123 456 000 00", "", "0.123 456 000 00"},
    {-1234567.25, "", 9, R::group_digits | R::no_prefix, MINUS "1,234,567.25", "", MINUS "1,234,567.25"},
    {1234567, "Hz", 7, R::group_digits, "1.234 567", "MHz", "1.234 567" NBSP "MHz"},
    {999999.6, "", 0, R::group_digits | R::fixed_decimals | R::no_prefix, "1,000,000", "", "1,000,000"},
    {1234.5, "", 11, R::trim_zeros | R::no_prefix, "1234.5", "", "1234.5"},
    {100, "", 3, R::trim_zeros, "100", "", "100"},  // no decimal separator: the zeros are digits
    {7, "", 6, field_flags, "7", "", "7"},
    {2.5, "", 8, field_flags, "2.5", "", "2.5"},
    {-0.0001, "", 2, R::fixed_decimals | R::no_prefix | R::trim_zeros, MINUS "0", "", MINUS "0"},
};
// clang-format on

TEST(VxRepresentation, FormatsTable) {
    for (const auto& c : format_cases) {
        // Value, unit, digits and flags go into the trace, since many rows share one value.
        SCOPED_TRACE(testing::Message() << c.value << " unit '" << c.unit << "' digits " << c.digits << " flags "
                                        << c.flags);
        // Splitting the result checks that the SI prefix lands in the unit text and not in the
        // number. In the 999.96 row, four significant digits round it to 1000, so the prefix is
        // chosen after rounding and the result is "1.000" with "k".
        const auto [number, unit_text] = vx::detail::VXFormatNumberStringComponents(c.value, c.unit, c.digits, c.flags);
        EXPECT_EQ(number.str(), c.number);
        EXPECT_EQ(unit_text.str(), c.unit_text);

        // The same row also goes through the joining function and through vx::string::format with
        // a representation built from the same unit, digits and flags, so all three entry points
        // are held to one result.
        EXPECT_EQ(vx::detail::VXFormatNumberString(c.value, c.unit, c.digits, c.flags).str(), c.joined);
        const vx::representation how{c.unit, c.digits, c.flags};
        EXPECT_EQ(vx::string::format(c.value, how).str(), c.joined);
    }
}

struct integer_case {
    long long value;
    const char* text;
};

// format_integer groups thousands with commas and writes negatives with the true minus. Magnitudes
// of 2e15 become Inf, like values above 1e15 in the format table.
constexpr integer_case integer_cases[] = {
    {100000, "100,000"},
    {1000, "1,000"},
    {999, "999"},
    {0, "0"},
    {-1234, MINUS "1,234"},
    {-100, MINUS "100"},
    {1234567890, "1,234,567,890"},
    {2000000000000000, "Inf"},
    {-2000000000000000, MINUS "Inf"},
};

TEST(VxRepresentation, FormatsIntegers) {
    for (const auto& c : integer_cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(vx::string::format_integer(c.value).str(), c.text);
    }
}

// An exponent of 0 is the answer both for the empty prefix and for any text outside the table, so
// the result alone cannot tell the two apart.
struct prefix_case {
    const char* prefix;
    int exponent;
};

// clang-format off
constexpr prefix_case prefix_cases[] = {
    {"P", 15}, {"T", 12}, {"G", 9}, {"M", 6}, {"k", 3}, {"", 0}, {"m", -3}, {"\u00B5", -6}, {"n", -9},
    {"p", -12}, {"f", -15}, {"a", -18},
    // Case matters, and only the table's texts are prefixes.
    {"K", 0}, {"g", 0}, {"u", 0}, {"mm", 0}, {"kV", 0}, {"\u03BC", 0},  // U+03BC is not U+00B5
};
// clang-format on

TEST(VxRepresentation, MagnitudeForPrefix) {
    for (const auto& c : prefix_cases) {
        SCOPED_TRACE(c.prefix);
        // Lookup is by exact text: "K", "u", "kV" and the Greek letter all give 0.
        EXPECT_EQ(vx::VXMagnitudeForPrefix(c.prefix), c.exponent);
    }
}

}  // namespace

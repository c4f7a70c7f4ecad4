// A table of texts must give, for every value it holds, exactly the formatter's text, and nothing
// for any other value, however close.

#include "engine/writers/csv/value_text_table.h"
#include "tests/engine/printf_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace vxfr {
namespace {

// The values k * scale for k from `from` up to but not including `to`; empty when from >= to.
std::vector<double> scaled(int from, int to, double scale) {
    std::vector<double> values;
    for (int k = from; k < to; ++k) values.push_back(k * scale);
    return values;
}

// The values of a signed field of `width` bits times `scale`, by bit pattern: the negative ones last.
std::vector<double> signed_field(int width, double scale) {
    std::vector<double> values;
    // Patterns below 2^(width-1) stand for themselves, the rest for pattern - 2^width: with width
    // 12, pattern 2048 gives -2048 and 4095 gives -1.
    for (int k = 0; k < (1 << width); ++k) values.push_back((k < (1 << (width - 1)) ? k : k - (1 << width)) * scale);
    return values;
}

// Each row builds a table from its values, then checks that each value gives printf's text and
// that each neighbour one step above and below, when not itself among the values, is not found.
TEST(ValueTextTable, HoldsTheFormattersTextOfEveryValueAndNothingElse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct row {
        const char* label;
        std::string format;
        std::vector<double> values;
    };
    // clang-format off
    const row rows[] = {
        {"16-bit field scaled",      "%.10e", scaled(-32768, 32768, 0.001)},
        {"signed field, wrapping",   "%.10e", signed_field(16, 0.001)},
        {"signed field, offset",     "%.3f",  signed_field(12, 1.0 / 7.0)},
        {"one bit",                  "%.1f",  {-2.5, 4.0}},
        {"uneven spacing",           "%g",    {1.0, 2.0, 4.0, 8.0}},
        {"a NaN among four",         "%.2f",  {1.0, 2.0, nan, 4.0}},
        {"fixed, fast path",         "%.3f",  scaled(0, 4096, 1.0 / 3.0)},
        {"general path",             "%+8.2f", scaled(-500, 500, 0.25)},
        {"shortest",                 "%g",    scaled(-100, 100, 1e-7)},
        {"upper case",               "%.4E",  scaled(0, 300, 7.5)},
        {"signed zeros, NaN, inf",   "%.2f",  {0.0, -0.0, nan, -nan, inf, -inf, 1.0}},
        {"duplicates",               "%.1f",  {2.0, 2.0, 2.0, 3.0}},
        {"one value",                "%.0f",  {7.0}},
        {"no values",                "%.0f",  {}},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        const value_format format(r.format);
        const value_text_table table(r.values, format);
        // Values are kept by bit pattern, so 0.0 and -0.0 stay distinct and a NaN is found again,
        // where comparing doubles would merge the zeros and never match a NaN.
        std::set<std::uint64_t> held;
        for (const double value : r.values) held.insert(std::bit_cast<std::uint64_t>(value));
        for (const double value : r.values) {
            std::size_t size = 0;
            // find sets `size` to the length of the text it returns.
            const char* text = table.find(value, size);
            ASSERT_NE(text, nullptr) << value;
            EXPECT_EQ(std::string(text, size), printf_of(r.format, value));
            // A value one step away is another value, even when its text would be the same.
            for (const double near : {std::nextafter(value, inf), std::nextafter(value, -inf)}) {
                // nextafter of a NaN is a NaN, and nextafter of an infinity away from zero is the
                // infinity itself, so neither gives another value to probe.
                if (std::isnan(value) || near == value) continue;
                if (!held.contains(std::bit_cast<std::uint64_t>(near))) {
                    // With "%.1f" the neighbours of 2.0 also print "2.0", yet must not be found:
                    // the table matches values, not texts.
                    EXPECT_EQ(table.find(near, size), nullptr) << near;
                }
            }
        }
    }
}

// "%.20f" prints 1.0 as 22 bytes, 10.0 as 23 and 100.0 as 24. The test expects the first two in
// the table and the third left out.
TEST(ValueTextTable, LeavesOutTextsLongerThanItsSlots) {
    const value_format format("%.20f");
    const std::vector<double> values = {1.0, 10.0, 100.0};
    const value_text_table table(values, format);
    // clang-format off
    const struct { double value; const char* text; } rows[] = {
        {1.0, "1.00000000000000000000"}, {10.0, "10.00000000000000000000"}, {100.0, nullptr},
    };
    // clang-format on
    for (const auto& r : rows) {
        std::size_t size = 0;
        const char* text = table.find(r.value, size);
        // A null text in the row means the value must be missing from the table.
        if (r.text == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text, size), r.text);
        }
    }
}

}  // namespace
}  // namespace vxfr

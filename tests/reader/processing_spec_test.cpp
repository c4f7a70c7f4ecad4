/*
 * Tests two functions. vx_parse_Operation_list_list turns a ':'-separated text into lists of
 * operator and operand pairs, with the operand 'C' replaced by a given constant. apply_operations
 * runs one list over a value from left to right. Parsing goes through both unterminated views, so
 * reading past the end shows up. Operands and results compare with same_double, so a lost sign of
 * zero or a lost NaN fails the test.
 */
#include "reader/processing_spec.h"

#include "tests/reader/parser_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace vxfr {

// Operands compare bit for bit, so the wrong sign of a zero or a lost NaN shows.
bool operator==(const Operation& a, const Operation& b) {
    // Declared in vxfr beside Operation so that EXPECT_EQ finds it by argument-dependent lookup.
    return a.op == b.op && test::same_double(a.operand, b.operand);
}
std::ostream& operator<<(std::ostream& out, const Operation& o) { return out << o.op << o.operand; }

namespace {

using test::unterminated_text;
using lists = std::vector<std::vector<Operation>>;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A text, the constant that 'C' becomes, and the expected lists.
struct parse_case {
    std::string_view text;
    double constant;
    lists expected;  // empty: unusable
};

// By the table, an empty or all-whitespace text gives one empty list, and n colons give n+1 lists.
// Whitespace may follow an operator ("+ 1") but may not separate two operations. A sign after the
// operator belongs to the number, so "--1" is '-' with operand -1. Hex floats, infinities and NaN
// parse, 1e400 overflows to inf and 1e-400 underflows to 0. 'C' must stand alone, so "C1" is
// rejected.
const parse_case parse_cases[] = {
    {"*C+1.5:/1e3", 2, {{{'*', 2}, {'+', 1.5}}, {{'/', 1000}}}},
    {"*2 : +1", 0, {{{'*', 2}}, {{'+', 1}}}},
    {" *2", 0, {{{'*', 2}}}},
    {"*2\t", 0, {{{'*', 2}}}},
    {"", 0, {{}}},
    {" \t\n", 0, {{}}},
    {"::", 0, {{}, {}, {}}},
    {"+1:", 0, {{{'+', 1}}, {}}},
    {":*2", 0, {{}, {{'*', 2}}}},
    {"*2 +1", 0, {}},
    {"*", 0, {}},
    {"x1", 0, {}},
    {"*2,+1", 0, {}},
    {"*2\xA0", 0, {}},
    {"*1,5", 0, {}},
    {"*c", 0, {}},
    {"*C1", 3, {}},
    {"+1e", 0, {}},
    {"s0", 0, {{{'s', 0}}}},
    {"c0f0", 0, {{{'c', 0}, {'f', 0}}}},
    {"cC", 7, {{{'c', 7}}}},
    {"&0xFF", 0, {{{'&', 255}}}},
    {"-1-.5", 0, {{{'-', 1}, {'-', 0.5}}}},
    {"--1", 0, {{{'-', -1}}}},
    {"+ 1", 0, {{{'+', 1}}}},
    {"*1e5f0", 0, {{{'*', 1e5}, {'f', 0}}}},
    {"+0x1p4", 0, {{{'+', 16}}}},
    {"^.5", 0, {{{'^', 0.5}}}},
    {"*-INFINITY:/nan", 0, {{{'*', -inf}}, {{'/', nan}}}},
    {"*1e400:*1e-400", 0, {{{'*', inf}}, {{'*', 0}}}},
    {"+-0", 0, {{{'+', -0.0}}}},
};

// Each case is checked on both views of the text.
TEST(ProcessingSpec, ParsesOperationLists) {
    for (const parse_case& c : parse_cases) {
        SCOPED_TRACE(std::string("text \"") + std::string(c.text) + "\"");
        const unterminated_text input(c.text);
        for (const std::string_view view : input.views()) {
            EXPECT_EQ(vx_parse_Operation_list_list(view, c.constant), c.expected);
        }
    }
}

// A start value, the operations, and the result after applying them in order: 3 with +1 then *2
// gives 8, and the reverse order gives 7. By the table, 'c' and 'f' ignore their operand and round
// up or down, and 's' takes the square root, so -4 gives NaN. '&' truncates both sides toward zero
// before masking: 255.9 & 15.7 is 255 & 15, which is 15.
struct apply_case {
    double x;
    std::vector<Operation> operations;
    double expected;
};

// "&" saturates out-of-range values to the int64 limits and takes NaN as 0.
const apply_case apply_cases[] = {
    {5, {}, 5},
    {3, {{'+', 1}, {'*', 2}}, 8},
    {3, {{'*', 2}, {'+', 1}}, 7},
    {10, {{'-', 4}}, 6},
    {1, {{'/', 4}}, 0.25},
    {1, {{'/', 0}}, inf},
    {2, {{'^', 10}}, 1024},
    {2, {{'^', 0.5}}, 1.4142135623730951},
    {-1.5, {{'c', 99}}, -1},
    {-1.5, {{'f', 99}}, -2},
    {2.25, {{'s', 99}}, 1.5},
    {-4, {{'s', 0}}, nan},
    {255.9, {{'&', 15.7}}, 15},
    {-1, {{'&', 255}}, 255},
    {-2.7, {{'&', -1}}, -2},
    {nan, {{'&', -1}}, 0},
    {5, {{'&', nan}}, 0},
    {inf, {{'&', 255}}, 255},
    {-inf, {{'&', -1}}, -9223372036854775808.0},
    {1e300, {{'&', -1}}, 9223372036854775807.0},
    {9223372036854775808.0, {{'&', 1}}, 1},
    {-9223372036854775808.0, {{'&', -1}}, -9223372036854775808.0},
    {-1e300, {{'&', 1}}, 0},
};

TEST(ProcessingSpec, AppliesOperationsInOrder) {
    for (const apply_case& c : apply_cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " operations " << testing::PrintToString(c.operations));
        // The operations act on one double, and each one's result feeds the next.
        const double y = apply_operations(c.x, c.operations);
        EXPECT_TRUE(test::same_double(y, c.expected)) << y << " instead of " << c.expected;
    }
}

}  // namespace
}  // namespace vxfr

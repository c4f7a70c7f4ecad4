/*
 * Tests vx_parse_Replacement_list on output specification texts. Each text is parsed through both
 * views of unterminated_text, so a parser that reads past its view either gets a different answer
 * or trips AddressSanitizer. The parsed replacements are reduced to name, index and format and
 * compared as a vector. An empty expected vector means the text must yield no columns at all.
 */
#include "reader/output_spec.h"

#include "tests/reader/parser_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vxfr {
namespace {

using test::unterminated_text;

// A comparable, printable projection of a Replacement, so that EXPECT_EQ can compare whole vectors
// and print the difference.
struct column {
    std::string name;
    std::int64_t index;
    std::string format;

    friend bool operator==(const column&, const column&) = default;
    friend std::ostream& operator<<(std::ostream& out, const column& c) {
        return out << c.name << "[" << c.index << "]:\"" << c.format << "\"";
    }
};

// By the table, a column with no index takes the previous column's index: in
// "{a[2]},{b},{c[-5]},{d:g}", b gets 2 and d gets -5. Indices accept 0x and leading-0 octal, so
// [0x10] is 16 and [010] is 8. Formats are printf-style flags, width, precision, an optional
// single 'l' and a floating conversion. Leading whitespace, empty braces, non-ASCII names and any
// trailing text reject the whole specification.
struct output_case {
    std::string_view text;
    std::vector<column> expected;  // empty: unusable
};

// clang-format off
const output_case output_cases[] = {
    {"{t:.6f}, {ch1[0]},{ch1[1]:+.3e}", {{"t", 0, ".6f"}, {"ch1", 0, ""}, {"ch1", 1, "+.3e"}}},
    {"{t}{n}", {{"t", 0, ""}, {"n", 0, ""}}},
    {"{t},", {{"t", 0, ""}}},
    {"{t} ,\t{n} ", {{"t", 0, ""}, {"n", 0, ""}}},
    {"{t}, ", {{"t", 0, ""}}},
    {"{ch1[3]},{ch2}", {{"ch1", 3, ""}, {"ch2", 3, ""}}},
    {"{a[2]},{b},{c[-5]},{d:g}", {{"a", 2, ""}, {"b", 2, ""}, {"c", -5, ""}, {"d", -5, "g"}}},
    {"{t[1]:e},{n}", {{"t", 1, "e"}, {"n", 1, ""}}},
    {"{ch1[0x10]}", {{"ch1", 16, ""}}},
    {"{ch1[010]}", {{"ch1", 8, ""}}},
    {"{ch1[ 3]}", {{"ch1", 3, ""}}},
    {"{_x9}", {{"_x9", 0, ""}}},
    {"{time}", {{"time", 0, ""}}},
    {"{t:-+ #010.3lf}", {{"t", 0, "-+ #010.3lf"}}},
    {"{t:10F}{t:.10G}{t:a}{t:A}{t:E}{t:lf}", {{"t", 0, "10F"}, {"t", 0, ".10G"}, {"t", 0, "a"}, {"t", 0, "A"}, {"t", 0, "E"}, {"t", 0, "lf"}}},
    {"", {}},
    {"  ", {}},
    {" {t}", {}},
    {"{t:}", {}},
    {"{t:.f}", {}},
    {"{t:5.f}", {}},
    {"{t:d}", {}},
    {"{t:f", {}},
    {"{t:", {}},
    {"{t:-", {}},
    {"{t:5", {}},
    {"{t:.5", {}},
    {"{t:l", {}},
    {"{t:llf}", {}},
    {"{t:Lf}", {}},
    {"{t:%f}", {}},
    {"{t:\t5f}", {}},
    {"{t:.-3f}", {}},
    {"{t:-0x5f}", {}},
    {"{1x}", {}},
    {"{}", {}},
    {"{ch1[2}", {}},
    {"{t[]}", {}},
    {"{t[1]", {}},
    {"{t[1]]}", {}},
    {"{t]", {}},
    {"{t", {}},
    {"{t}x", {}},
    {"{t}}", {}},
    {"{t},,{n}", {}},
    {"{t} {n}x", {}},
    {"{\xC3\xA9}", {}},
    {"{t\xC3\xA9}", {}},
};
// clang-format on

TEST(OutputSpec, ParsesColumns) {
    for (const output_case& c : output_cases) {
        SCOPED_TRACE(std::string("text \"") + std::string(c.text) + "\"");
        // The views hold the bytes with no terminator, so the parser must stop at each view's
        // size.
        const unterminated_text input(c.text);
        for (const std::string_view view : input.views()) {
            std::vector<column> actual;
            for (const Replacement& r : vx_parse_Replacement_list(view)) {
                actual.push_back({r.name, r.index, r.format});
                // Parsing only names columns; no value is bound to one until a reader does it.
                EXPECT_EQ(r.value, nullptr);
            }
            EXPECT_EQ(actual, c.expected);
        }
    }
}

}  // namespace
}  // namespace vxfr

/*
 * Table-driven tests for four string_view helpers: splitting on a set of delimiter characters,
 * stripping a character set from one end, turning text into an identifier, and making the next
 * identifier after a name. Each row pairs inputs with the exact expected output. Each loop tags
 * its failures with the input text through SCOPED_TRACE, so a failing row can be found by its
 * text.
 */
#include "support/core/string_view_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vxfr {
namespace {

// One split row: the text is cut at each single character of delimiters, not at the delimiters
// string as a whole, as the "a;b,c" row shows. expected lists the non-empty pieces in order.
struct split_case {
    std::string_view text;
    std::string_view delimiters;
    std::vector<std::string_view> expected;
};

// In these rows, runs of delimiters and delimiters at either end give no empty pieces. Empty text
// and all-delimiter text give an empty list, and an empty delimiter set leaves the text whole. A
// space or tab that is not a delimiter stays inside its piece.
const split_case split_cases[] = {
    {"a,,b, c", ",", {"a", "b", " c"}},
    {",a,", ",", {"a"}},
    {"", ",", {}},
    {",,,", ",", {}},
    {"abc", "", {"abc"}},
    {"abc", ",", {"abc"}},
    {"\r\n% t\tch1\r\n\n\r#  x\n", "\r\n", {"% t\tch1", "#  x"}},
    {"a;b,c", ",;", {"a", "b", "c"}},
};

TEST(StringViewHelpers, SplitSkipsRunsOfDelimiters) {
    for (const split_case& c : split_cases) {
        SCOPED_TRACE(std::string("text \"") + std::string(c.text) + "\"");
        EXPECT_EQ(string_view_split(c.text, c.delimiters), c.expected);
    }
}

// left and right are the results of stripping only that end, so a row such as "xax" with "x" also
// checks that the other end is kept.
struct strip_case {
    std::string_view text;
    std::string_view characters;
    std::string_view left;
    std::string_view right;
};

const strip_case strip_cases[] = {
    {"%# / \tname \t", "%#/ \t", "name \t", "%# / \tname"},
    {"name", "%#/ \t", "name", "name"},
    {"  ", " ", "", ""},
    {"", " ", "", ""},
    {" a ", "", " a ", " a "},
    {"xax", "x", "ax", "xa"},
};

TEST(StringViewHelpers, StripRemovesSetCharactersAtOneEnd) {
    for (const strip_case& c : strip_cases) {
        SCOPED_TRACE(std::string("text \"") + std::string(c.text) + "\"");
        EXPECT_EQ(string_view_lstrip(c.text, c.characters), c.left);
        EXPECT_EQ(string_view_rstrip(c.text, c.characters), c.right);
    }
}

struct identifier_case {
    std::string_view text;
    std::string_view identifier;
};

// A leading digit is replaced rather than prefixed, so "1ch" gives "_ch". Non-ASCII input is
// replaced byte by byte, so in every row the output has the same byte length as the input.
const identifier_case identifier_cases[] = {
    {"ch1", "ch1"},
    {"1ch", "_ch"},
    {"_x", "_x"},
    {"a b-c.d", "a_b_c_d"},
    {"x_1", "x_1"},
    {"T9z", "T9z"},
    {"\xC3\xA9t\xC3\xA9", "__t__"},
    {"\xA0", "_"},
    {"", ""},
};

TEST(StringViewHelpers, IdentifierReplacesWhatCannotStandInAName) {
    for (const identifier_case& c : identifier_cases) {
        SCOPED_TRACE(std::string("text \"") + std::string(c.text) + "\"");
        EXPECT_EQ(string_view_identifier(c.text), c.identifier);
    }
}

// The next identifier adds exactly one underscore, also to an empty name or one that already ends
// in an underscore.
TEST(StringViewHelpers, IdentifierNextAppendsOneUnderscore) {
    const identifier_case cases[] = {{"ch", "ch_"}, {"ch_", "ch__"}, {"", "_"}};
    for (const identifier_case& c : cases) {
        EXPECT_EQ(string_view_identifier_next(c.text), c.identifier);
    }
}

}  // namespace
}  // namespace vxfr

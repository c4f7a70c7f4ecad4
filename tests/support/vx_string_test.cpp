/*
 * Tests vx::string as a byte string: its path extension helpers, conversion to and from
 * std::string and C strings, value semantics, and replace and contains. The path rows chain
 * remove_path_extension and string_by_appending_path_extension in the order a conversion uses to
 * name its output file. The other tables pin down edge cases such as empty needles, replacements
 * that repeat their own needle, and embedded NUL bytes.
 */
#include "support/core/vx_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only a dot in the last path component counts as an extension. Dots in directory names stay, a
// trailing dot is removed, and a name that is only an extension, such as "/data/.vx", loses all of
// it.
struct path_case {
    const char* path;
    const char* without_extension;  // after remove_path_extension()
    const char* with_csv;           // string_by_appending_path_extension("csv") of the path itself
    const char* output_name;        // both, in that order, as a conversion names its output
};

// First row, traced: removing the extension of /data/run.vx gives /data/run, appending csv to the
// original gives /data/run.vx.csv, and appending to the cut path gives /data/run.csv. An empty
// path still gains ".csv".
constexpr path_case path_cases[] = {
    {"/data/run.vx", "/data/run", "/data/run.vx.csv", "/data/run.csv"},
    {"/data/run", "/data/run", "/data/run.csv", "/data/run.csv"},
    {"/data/version.2/run", "/data/version.2/run", "/data/version.2/run.csv", "/data/version.2/run.csv"},
    {"/a.b/run", "/a.b/run", "/a.b/run.csv", "/a.b/run.csv"},
    {"run", "run", "run.csv", "run.csv"},
    {"run.vx", "run", "run.vx.csv", "run.csv"},
    {"", "", ".csv", ".csv"},
    {"run.", "run", "run.csv", "run.csv"},
    {".", "", ".csv", ".csv"},
    {"/data/run.tar.vx", "/data/run.tar", "/data/run.tar.vx.csv", "/data/run.tar.csv"},
    {"./run", "./run", "./run.csv", "./run.csv"},
    {"/data/.vx", "/data/", "/data/.vx.csv", "/data/.csv"},
    {"/data/", "/data/", "/data/.csv", "/data/.csv"},
    {"/donn\xc3\xa9\x65s/mesure.vx", "/donn\xc3\xa9\x65s/mesure", "/donn\xc3\xa9\x65s/mesure.vx.csv",
     "/donn\xc3\xa9\x65s/mesure.csv"},
};

TEST(VxStringPath, ExtensionHelpers) {
    for (const auto& c : path_cases) {
        SCOPED_TRACE(c.path);
        const vx::string original(c.path);

        // cut is a separate copy, so remove_path_extension changes it in place while original
        // stays as the source for the append check.
        vx::string cut = original;
        cut.remove_path_extension();
        EXPECT_EQ(cut, vx::string(c.without_extension));

        EXPECT_EQ(original.string_by_appending_path_extension("csv"), vx::string(c.with_csv));
        EXPECT_EQ(original, vx::string(c.path)) << "appending must leave the original alone";

        // This is the output-name chain: extension removed first, then csv appended.
        EXPECT_EQ(cut.string_by_appending_path_extension("csv"), vx::string(c.output_name));
    }
}

TEST(VxString, ConvertsToAndFromStandardAndCStrings) {
    // The embedded NUL makes a byte count of 1 possible if the length were taken with strlen, so
    // the size check tells the two copies apart.
    const std::string with_nul("a\0b", 3);
    const vx::string from_std = with_nul;
    EXPECT_EQ(from_std.size(), 3u) << "a std::string must not be copied through its C string";
    const std::string& back = from_std;
    // The conversion back to std::string must keep all three bytes as well.
    EXPECT_EQ(back, with_nul);

    const char* const null_text = nullptr;
    // A null C string pointer gives an empty string.
    EXPECT_TRUE(vx::string(null_text).empty());

    const vx::string from_c = "gr\xc3\xb6\xc3\x9f\x65";
    EXPECT_STREQ(from_c.c_str(), "gr\xc3\xb6\xc3\x9f\x65");
    // size counts bytes of the UTF-8 text, not characters.
    EXPECT_EQ(from_c.size(), 7u);
}

TEST(VxString, ValueSemantics) {
    vx::string first = "run";
    vx::string second = first;
    second += ".vx";
    EXPECT_EQ(first, vx::string("run"));
    EXPECT_EQ(second, vx::string("run.vx"));
    EXPECT_EQ(first + ".csv", vx::string("run.csv"));
    // "run" is a prefix of "run.vx", so it sorts first.
    EXPECT_LT(first, second);
    EXPECT_NE(first, second);
}

// replace changes every occurrence, scanning left to right and never searching its own output. So
// "aaaa" with "aa" to "a" gives "aa", and "abab" with "ab" to "b" gives "bb".
struct replace_case {
    const char* text;
    const char* from;
    const char* to;
    const char* replaced;
};

// clang-format off
constexpr replace_case replace_cases[] = {
    {"a,b,c", ",", "", "abc"},
    {"1 000 000", " ", "", "1000000"},
    {"+/-5", "+/-", "+", "+5"},
    {"a-b", "-", "\u2212", "a\u2212b"},
    {"aaa", "a", "aa", "aaaaaa"},  // resumes after the inserted text
    {"aaaa", "aa", "a", "aa"},
    {"abab", "ab", "b", "bb"},
    {"abc", "abc", "", ""},
    {"abc", "d", "e", "abc"},
    {"xyz", "", "Q", "xyz"},  // an empty needle changes nothing
    {"", "a", "b", ""},
};
// clang-format on

TEST(VxString, ReplaceTable) {
    for (const auto& c : replace_cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.from << " / " << c.to);
        vx::string text = c.text;
        text.replace(c.from, c.to);
        EXPECT_EQ(text, vx::string(c.replaced));
    }
}

// The string itself is passed as needle and then as replacement, although replace changes the
// object it reads from. The whole "abc" becomes "x", and replacing "x" by itself leaves "x".
TEST(VxString, ReplaceWithItselfAsArgument) {
    vx::string text = "abc";
    text.replace(text, "x");
    EXPECT_EQ(text, vx::string("x"));
    text.replace("x", text);
    EXPECT_EQ(text, vx::string("x"));
}

// An empty needle counts as contained in any text, the empty one included, and matching is
// case-sensitive.
struct contains_case {
    const char* text;
    const char* needle;
    bool contained;
};

// clang-format off
constexpr contains_case contains_cases[] = {
    {"hello", "ell", true},   {"hello", "hello", true}, {"hello", "", true},
    {"", "", true},           {"", "a", false},         {"hello", "hello!", false},
    {"hello", "Ell", false},  {"h\u00E9llo", "\u00E9", true}, {"1+/-2", "+/-", true},
};
// clang-format on

TEST(VxString, ContainsTable) {
    for (const auto& c : contains_cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.needle);
        EXPECT_EQ(vx::string(c.text).contains(c.needle), c.contained);
    }
}

}  // namespace

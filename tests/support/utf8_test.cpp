#include "support/core/utf8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vx {
namespace {

TEST(Utf8Test, NextSequence) {
    struct row {
        std::string_view text;
        std::size_t at;
        std::size_t length;
        bool well_formed;
    };
    const row rows[] = {
        {"a", 0, 1, true},
        {"\xC3\xA9", 0, 2, true},
        {"\xE2\x82\xAC", 0, 3, true},
        {"\xF0\x9F\x98\x80", 0, 4, true},
        {"\xF4\x8F\xBF\xBF", 0, 4, true},  // U+10FFFF, the last code point
        {"a\xC3\xA9", 1, 2, true},
        {"\x80", 0, 1, false},              // a continuation byte cannot lead
        {"\xC0\x80", 0, 1, false},          // overlong two-byte form
        {"\xE0\x80\x80", 0, 1, false},      // overlong three-byte form
        {"\xF0\x80\x80\x80", 0, 1, false},  // overlong four-byte form
        {"\xED\xA0\x80", 0, 1, false},      // a surrogate
        {"\xF4\x90\x80\x80", 0, 1, false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", 0, 1, false},  // no such lead byte
        {"\xE2\x82", 0, 2, false},          // cut off by the end
        {"\xE2\x82\x41", 0, 2, false},      // cut off by "A", which starts the next
        {"\xF0\x9F\x98", 0, 3, false},
    };
    for (const row& r : rows) {
        const utf8_sequence got = next_utf8_sequence(r.text, r.at);
        EXPECT_EQ(got.length, r.length) << testing::PrintToString(r.text);
        EXPECT_EQ(got.well_formed, r.well_formed) << testing::PrintToString(r.text);
    }
}

// What NumPy makes of the \xNN escapes the .npy writer gives stray bytes: U+0080 to U+00FF.
TEST(Utf8Test, StrayBytesAsLatin1) {
    struct row {
        std::string_view text;
        std::string_view expected;
    };
    const row rows[] = {
        {"plain", "plain"},
        {"", ""},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // well-formed stays
        {"caf\xE9", "caf\xC3\xA9"},                  // a Latin-1 e-acute on its own
        {"\x80\xFF", "\xC2\x80\xC3\xBF"},            // the first and the last stray byte
        {"\xE2\x82\x41", "\xC3\xA2\xC2\x82\x41"},    // a cut-off sequence: each of its bytes
        {"\xF0\x9F\x98\x80\xC0", "\xF0\x9F\x98\x80\xC3\x80"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(utf8_with_latin1_strays(r.text), r.expected) << testing::PrintToString(r.text);
    }
}

}  // namespace
}  // namespace vx

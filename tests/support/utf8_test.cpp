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

}  // namespace
}  // namespace vx

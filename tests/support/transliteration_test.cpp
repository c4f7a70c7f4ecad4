#include "support/core/transliteration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct human_case {
    std::string utf8;
    std::string ascii;
};

// clang-format off
const human_case human_cases[] = {
    {"plain ASCII 0-9 +.,", "plain ASCII 0-9 +.,"},
    {"\u2018" "a" "\u2019", "'a'"},
    {"\u2013\u2014", "--"},
    {"3\u00D7" "4\u00F7" "2", "3*4/2"},
    {"\u00B5" "s", "us"},
    {"\u221A" "2", "rt2"},
    {"20\u00B0" "C", "20degC"},
    {"50\u03A9", "50Ohm"},
    {"\u00B1\u2213", "+/--/+"},
    {"m\u00B2", "m^2"},
    {"\u222B" "x", "Integralx"},
    {"1\u00A0" "2\u202F" "3", "1 2 3"},
    {"\u2212" "5", "-5"},
    // Everything else outside ASCII is one "?" per character, whatever its length.
    {"\u00E9\u20AC\U0001F600", "???"},
    {"\u03BC", "?"},  // Greek mu is not the micro sign
    {std::string("a\0b", 3), std::string("a\0b", 3)},
    // A stray continuation byte stands for the code point of its value.
    {"\x80", "?"},
    {"\xB5", "u"},
    // Continuation bytes are not checked: the lead byte decides the length.
    {"\xC3\x28" "1", "?1"},
    // Sequences cut off by the end of the text.
    {"5\xE2\x88", "5?"},
    {"\xC3", "?"},
    {"ab\xE2", "ab?"},
    {"\xF0\x9F\x98", "?"},
    {"\xF0", "?"},
    {"\xFF\x80", "?"},
};
// clang-format on

TEST(Transliteration, ToHumanTable) {
    for (const auto& c : human_cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        // An exact-size heap copy, so that a read past the end shows under AddressSanitizer.
        const auto bytes = std::make_unique<char[]>(c.utf8.size());
        std::memcpy(bytes.get(), c.utf8.data(), c.utf8.size());

        std::string out = "> ";
        vx::_to_human(bytes.get(), bytes.get() + c.utf8.size(), out);
        EXPECT_EQ(out, "> " + c.ascii);
    }
}

}  // namespace

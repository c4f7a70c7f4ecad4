/*
 * Checks json_string and json_number against exact texts. Strings are quoted and escaped, and
 * bytes that are not valid UTF-8 become the replacement character. Finite numbers print in a form
 * that reads back exactly, and NaN and infinities print as null.
 */
#include "cli/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vxconvert {
namespace {

// Control bytes below 0x20 get escapes, short ones for CR, LF and tab, while 0x7f passes
// unchanged. A lone byte or a cut sequence becomes EF BF BD, the UTF-8 form of U+FFFD.
TEST(JsonText, EscapesWhatAStringCannotHoldAsItIs) {
    struct row {
        std::string_view text;
        const char* json;
    };
    // clang-format off
    const row rows[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\data", R"("C:\\data")"},
        {"a\r\nb\tc", R"("a\r\nb\tc")"},
        {std::string_view("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"20 \xC2\xB0" "C", "\"20 \xC2\xB0" "C\""},
        {"20 \xB0" "C", "\"20 \xEF\xBF\xBD" "C\""},  // a Latin-1 degree sign is not UTF-8
        {"\xE2\x82", "\"\xEF\xBF\xBD\""},           // a sequence cut short
    };
    // clang-format on
    for (const row& r : rows) EXPECT_EQ(json_string(r.text), r.json);
}

// Whole values print without a decimal point or exponent, e.g. 1773493800. The tiny 1e-300 prints
// with one.
TEST(JsonText, NumbersReadBackExactlyAndNonNumbersAreNull) {
    struct row {
        double value;
        const char* json;
    };
    const row rows[] = {
        {0.0, "0"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1773493800.0, "1773493800"},
        {1e-300, "1e-300"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const row& r : rows) EXPECT_EQ(json_number(r.value), r.json) << r.value;
}

}  // namespace
}  // namespace vxconvert

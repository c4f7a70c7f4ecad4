/*
 * Checks that vx::cpprintf formats like snprintf and also accepts %@ and %s for vx::string,
 * std::string and C-string arguments. It also checks vx::detail::printf_rewrite_format on its own.
 * Each table row holds a result that cpprintf produced while the table was being built. One loop
 * then compares every row under a trace that names it.
 */
#include "support/core/cpprintf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One table row: a label for SCOPED_TRACE, the text cpprintf returned, and the text it must equal.
struct format_case {
    const char* what;
    vx::string result;
    std::string expected;
};

TEST(Cpprintf, FormatsLikeSnprintfWithTextConversion) {
    const vx::string app = "VX File Converter";
    // 5000 characters make the result far longer than any small fixed buffer, so the row fails if
    // the output is truncated.
    const std::string long_text(5000, 'x');
    // clang-format off
    const format_case cases[] = {
        {"text argument in front",
         vx::cpprintf("%@ does not have permission to write to the output folder.", app),
         "VX File Converter does not have permission to write to the output folder."},
        {"two text arguments in order", vx::cpprintf("%@ -> %@", std::string("run.vx"), vx::string("run.csv")),
         "run.vx -> run.csv"},
        {"C string and literal texts", vx::cpprintf("%@/%@", "data", static_cast<const char*>("run")), "data/run"},
        {"%% consumes no argument", vx::cpprintf("%d%% of %@", 50, app), "50% of VX File Converter"},
        {"%% followed by @ stays literal", vx::cpprintf("100%%@"), "100%@"},
        {"left-justified width", vx::cpprintf("[%-8@]", std::string("ab")), "[ab      ]"},
        {"width and precision", vx::cpprintf("[%8.3@]", vx::string("abcdef")), "[     abc]"},
        {"width from an argument", vx::cpprintf("[%*@]", 4, "ab"), "[  ab]"},
        {"%s takes the same texts", vx::cpprintf("%s", app), "VX File Converter"},
        {"no conversions", vx::cpprintf("plain text, no arguments"), "plain text, no arguments"},
        {"empty format", vx::cpprintf(""), ""},
        {"length modifiers end their conversion", vx::cpprintf("%ld|%llu|%zu|%@", -1234567890123L,
                                                               18446744073709551615ULL, std::size_t{7}, "x"),
         "-1234567890123|18446744073709551615|7|x"},
        {"numbers with flags", vx::cpprintf("%+d|%#x|%05.1f|%g|%c", 3, 255, 2.25, 1e-7, 'z'),
         "+3|0xff|002.2|1e-07|z"},
        {"UTF-8 text", vx::cpprintf("%@!", "gr\xc3\xb6\xc3\x9f\x65"), "gr\xc3\xb6\xc3\x9f\x65!"},
        {"result longer than any small buffer", vx::cpprintf("<%@>", long_text), "<" + long_text + ">"},
        // In the C locale a wide character outside ASCII cannot be converted: snprintf fails.
        {"encoding error gives the empty text", vx::cpprintf("a%lsb", L"\u00e9"), ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Tags any failure below with the row's label, so a broken row is identified without a
        // line number.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result.str(), c.expected);
    }
}

// Only a conversion that ends in @ becomes %s. In "%%@" the %% is an escaped percent and the @ is
// plain text. In "%d@" and "%ld@" the d ends the conversion first. A trailing "%" or an unfinished
// "%5" is copied unchanged.
TEST(Cpprintf, RewritesOnlyTextConversions) {
    struct rewrite_case {
        const char* format;
        const char* rewritten;
    };
    // clang-format off
    static constexpr rewrite_case cases[] = {
        {"%@", "%s"},
        {"%%@", "%%@"},
        {"%-10.4@ and %@", "%-10.4s and %s"},
        {"%d@%@", "%d@%s"},
        {"%ld@", "%ld@"},
        {"50%", "50%"},
        {"%5", "%5"},
        {"", ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(vx::detail::printf_rewrite_format(c.format), c.rewritten);
    }
}

}  // namespace

// The compiled column formats must write exactly what printf writes, on and off the fast path.

#include "engine/text/value_format.h"
#include "tests/engine/printf_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vxfr {
namespace {

// Each format is compiled once, then applied to every value. The hand-picked values cover signed
// zeros, ties such as 0.5 and 2.5, the smallest subnormal and normal, the largest magnitude, and
// infinities and NaNs of both signs.
TEST(ValueFormatTest, WritesWhatPrintfWrites) {
    // clang-format off
    const char* formats[] = {
        // The fast path.
        "%.10e", "%e", "%.0e", "%.17e", "%E", "%.3E", "%f", "%.0f", "%.3f", "%.20f", "%F", "%g", "%.0g", "%.1g",
        "%.15g", "%.17g", "%G", "%.10le", "%lf",
        // Everything else goes through snprintf.
        "%+.3e", "% .2f", "%#.0f", "%#g", "%-12.4e|", "%012.3f", "%10.3f", "%a", "%.3A", "%.150f",
    };
    // clang-format on
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  2.5,
                                  0.125,
                                  1e-5,
                                  123456789.0,
                                  9.9999999999e-1,
                                  0.1,
                                  1e300,
                                  -1.7976931348623157e308,
                                  std::numeric_limits<double>::denorm_min(),
                                  2.2250738585072014e-308,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::nan(""),
                                  -std::nan("")};
    // A fixed seed makes any failure repeat. Random bit patterns reach every exponent, NaN
    // payloads included, while int16 times 0.001 gives values like scaled raw readings.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 2000; ++i) {
        const double v = std::bit_cast<double>(random());
        values.push_back(v);
        values.push_back(static_cast<double>(static_cast<std::int16_t>(random())) * 0.001);
    }
    for (const char* format : formats) {
        const value_format compiled(format);
        for (double v : values) {
            std::string got;
            // Every format and value here, NaN and infinity included, is expected to succeed.
            ASSERT_TRUE(compiled.append(got, v));
            // The bit pattern is reported rather than the double, since printing the double cannot
            // tell 0.0 from -0.0 or one NaN from another.
            ASSERT_EQ(got, printf_of(format, v)) << format << " of " << std::bit_cast<std::uint64_t>(v);
        }
    }
}

// append adds to the string without clearing it: "x=" then "2.000" then "+2.0e+00".
TEST(ValueFormatTest, AppendsToWhatIsThere) {
    std::string row = "x=";
    ASSERT_TRUE(value_format("%.3f").append(row, 2.0));
    ASSERT_TRUE(value_format("%+.1e").append(row, 2.0));
    EXPECT_EQ(row, "x=2.000+2.0e+00");
}

}  // namespace
}  // namespace vxfr

/*
 * Tests axis_ticks, which picks round tick values between a low and a high, no more than the count
 * asked, each labelled with just the decimals its step needs. Equal, reversed, infinite or NaN
 * bounds give no ticks.
 */
#include "engine/inspect/axis_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vxfr {
namespace {

// Keeps only the labels so cases compare as text.
std::vector<std::string> labels(const std::vector<axis_tick>& ticks) {
    std::vector<std::string> text;
    for (const axis_tick& tick : ticks) text.push_back(tick.label);
    return text;
}

// The decimals follow the step. From 0 to 1 with at most 4 ticks the step is 0.5, so labels carry
// one decimal; a step of 0.0005 needs four. Ticks fall on multiples of the step inside the range,
// so 0.05 to 0.95 starts at 0.1.
TEST(AxisTicks, RoundStepsWithTheDecimalsTheyNeed) {
    struct row {
        double low, high;
        int most;
        std::vector<std::string> labels;
    };
    const row rows[] = {
        {0, 10, 5, {"0", "5", "10"}},
        {0, 10, 6, {"0", "2", "4", "6", "8", "10"}},
        {0, 1, 4, {"0.0", "0.5", "1.0"}},
        {0.05, 0.95, 10, {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}},
        {-1.3, 1.3, 5, {"-1", "0", "1"}},
        {-1.3, 1.3, 7, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
        {-0.001, 0.0015, 5, {"-0.001", "0.000", "0.001"}},
        {-0.001, 0.0015, 6, {"-0.0010", "-0.0005", "0.0000", "0.0005", "0.0010", "0.0015"}},
        {1234, 5678, 4, {"2000", "4000"}},
        {1234, 5678, 8, {"2000", "3000", "4000", "5000"}},
        {1234, 5678, 10, {"1500", "2000", "2500", "3000", "3500", "4000", "4500", "5000", "5500"}},
        {1e9 + 1, 1e9 + 3, 2, {"1000000002"}},
        {0.25, 0.3, 1, {"0.25", "0.30"}},  // fewer than two asked for: two
        {3, 3, 5, {}},
        {5, 1, 5, {}},
        {0, std::numeric_limits<double>::infinity(), 5, {}},
        {std::numeric_limits<double>::quiet_NaN(), 1, 5, {}},
    };
    for (const row& r : rows) EXPECT_EQ(labels(axis_ticks(r.low, r.high, r.most)), r.labels) << r.low << " " << r.high;
}

// For spans from 1e-7 to 8e12 the count stays within 2 to 7. Each value lies in the range up to a
// relative slack of 1e-9, and each label parses back to its value within that slack.
TEST(AxisTicks, MarksLieInTheRangeAtTheirLabels) {
    for (const double span : {1e-7, 0.37, 3.0, 1234.5, 8e12}) {
        const std::vector<axis_tick> ticks = axis_ticks(-span / 3, span, 7);
        ASSERT_GE(ticks.size(), 2u) << span;
        EXPECT_LE(ticks.size(), 7u) << span;
        for (const axis_tick& tick : ticks) {
            EXPECT_GE(tick.value, -span / 3 - span * 1e-9);
            EXPECT_LE(tick.value, span + span * 1e-9);
            EXPECT_NEAR(std::stod(tick.label), tick.value, span * 1e-9) << tick.label;
        }
    }
}

}  // namespace
}  // namespace vxfr

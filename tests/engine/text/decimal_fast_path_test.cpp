// The integer fast path of %.Ne and %.Nf against snprintf itself, over millions of doubles: random
// bit patterns, measured-looking values, values next to rounding ties and powers of ten,
// subnormals and the extremes. A value the fast path takes must come out as printf's text; the
// values of real recordings must all be taken.

#include "engine/text/decimal_fast_path.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vxfr {
namespace {

using fast_function = char* (*)(char*, double, int);

struct conversion_case {
    char conversion;  // 'e' or 'f'
    int precision;
    fast_function fast;
    // Whether readings of up to 1e5 fit the path's 64-bit digits (1e5 * 10^20 does not).
    bool takes_readings = true;
};

// clang-format off
const conversion_case conversions[] = {
    {'e', 0, scientific_fast},  {'e', 1, scientific_fast},  {'e', 2, scientific_fast},
    {'e', 6, scientific_fast},  {'e', 10, scientific_fast}, {'e', 15, scientific_fast},
    {'e', 17, scientific_fast}, {'f', 0, fixed_fast},       {'f', 1, fixed_fast},
    {'f', 3, fixed_fast},       {'f', 6, fixed_fast},       {'f', 10, fixed_fast},
    {'f', 20, fixed_fast, false},
};
// clang-format on

std::string printf_of(const conversion_case& c, double value) {
    const std::string format = std::string("%.*") + c.conversion;
    char buffer[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), c.precision, value);
#pragma GCC diagnostic pop
    return std::string(buffer, static_cast<std::size_t>(n));
}

double parse(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Decimal numbers that end in 5 one digit beyond what the conversion keeps: the doubles nearest
// to them and their neighbours are the values whose last digit is hardest to get right.
std::vector<double> near_ties(const conversion_case& c, std::mt19937_64& random, int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        std::string digits = std::to_string(1 + random() % 9);
        for (int k = 0; k < c.precision; ++k) digits += static_cast<char>('0' + random() % 10);
        digits += '5';
        const int exponent = static_cast<int>(random() % 41) - 20;
        const std::string text = c.conversion == 'e'
                                     ? digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent)
                                     : std::to_string(random() % 1000000) + "." + digits.substr(1);
        const double x = parse(text) * (random() % 2 == 0 ? 1.0 : -1.0);
        values.insert(values.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, 2 * x)});
    }
    return values;
}

// What the columns of recordings hold: raw integers times a scale, times, and random readings.
std::vector<double> measured(std::mt19937_64& random, int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(static_cast<double>(static_cast<std::int16_t>(random())) * 0.001);
        values.push_back(static_cast<double>(static_cast<std::uint16_t>(random())) * 0.00152587890625);
        values.push_back(0.001 * static_cast<double>(random() % 100000000));
        values.push_back(static_cast<double>(random() >> 11) * 0x1p-53 * 2000.0 - 1000.0);
    }
    return values;
}

std::vector<double> edge_cases(std::mt19937_64& random) {
    constexpr double max = std::numeric_limits<double>::max();
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    // clang-format off
    std::vector<double> values = {0.0, -0.0, max, -max, tiny, -tiny, std::numeric_limits<double>::min(),
                                  0.5, 1.5, 2.5, 0.125, 0.375, 9.5, 99.5, 0.95, 0.995, 9.9999999999999995e-1};
    // clang-format on
    for (int k = -30; k <= 30; ++k) {
        const double power = parse("1e" + std::to_string(k));
        double below = power;
        double above = power;
        for (int ulps = 0; ulps < 3; ++ulps) {
            values.insert(values.end(), {below, above, -below});
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, max);
        }
        values.push_back(9.5 * power);
    }
    // Exact binary fractions: true ties for many precisions, which must go to even.
    for (int i = 0; i < 20000; ++i) {
        values.push_back(std::ldexp(static_cast<double>(random() % 100000), -static_cast<int>(1 + random() % 20)));
    }
    for (int i = 0; i < 2000; ++i) {
        values.push_back(tiny * static_cast<double>(random() % 1000000));                 // subnormals
        values.push_back(std::ldexp(1.0 + static_cast<double>(random() % 1000) / 1000.0,  // large exponents
                                    static_cast<int>(random() % 2040) - 1020));
    }
    return values;
}

TEST(DecimalFastPathTest, WritesWhatPrintfWritesOrDeclines) {
    std::mt19937_64 random(20261216);
    for (const conversion_case& c : conversions) {
        std::vector<double> values = edge_cases(random);
        for (int i = 0; i < 60000; ++i) values.push_back(std::bit_cast<double>(random()));
        const std::vector<double> ties = near_ties(c, random, 40000);
        values.insert(values.end(), ties.begin(), ties.end());
        const std::vector<double> readings = measured(random, 40000);
        values.insert(values.end(), readings.begin(), readings.end());

        int taken = 0;
        for (double v : values) {
            char text[decimal_fast_path_chars];
            const char* end = c.fast(text, v, c.precision);
            if (end == nullptr) continue;
            ++taken;
            ASSERT_EQ(std::string(text, static_cast<std::size_t>(end - text)), printf_of(c, v))
                << "%." << c.precision << c.conversion << " of " << std::bit_cast<std::uint64_t>(v);
        }
        // A path that declines everything would pass the comparison above and help no one.
        if (c.takes_readings) {
            EXPECT_GT(taken, static_cast<int>(values.size() / 2)) << "%." << c.precision << c.conversion;
        }
    }
}

TEST(DecimalFastPathTest, TakesEveryMeasuredValue) {
    std::mt19937_64 random(7);
    const std::vector<double> readings = measured(random, 20000);
    for (const conversion_case& c : conversions) {
        if (!c.takes_readings) continue;
        for (double v : readings) {
            char text[decimal_fast_path_chars];
            ASSERT_NE(c.fast(text, v, c.precision), nullptr) << "%." << c.precision << c.conversion << " of " << v;
        }
    }
}

TEST(DecimalFastPathTest, LeavesInfinityAndNanToTheGeneralPath) {
    const double specials[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::nan(""), -std::nan("")};
    for (const conversion_case& c : conversions) {
        for (double v : specials) {
            char text[decimal_fast_path_chars];
            EXPECT_EQ(c.fast(text, v, c.precision), nullptr) << v;
        }
    }
}

}  // namespace
}  // namespace vxfr

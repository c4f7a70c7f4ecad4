/*
 * Tests plot_reduction, which folds rows of one or more columns into bins holding each column's
 * min and max. Rows per bin is the smallest power of two that keeps the bins within max_bins.
 * add_rows takes rows laid out row by row, in blocks of any size. reduce_rows reads a row range
 * through a Reader into a reduction, telling a callback the rows read and stopping when it returns
 * false. survey_and_reduce gives a survey and a reduction from one pass.
 */
#include "engine/inspect/plot_reduction.h"

#include "engine/inspect/recording_survey.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace vxfr::testing {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The bins as bit patterns, so that NaN equals NaN and -0 differs from +0.
struct bin_bits {
    std::uint64_t low;
    std::uint64_t high;
    bool operator==(const bin_bits&) const = default;
};

// Packs a bin's min and max as raw bits for the bin_bits comparison.
bin_bits bits(double low, double high) {
    return {std::bit_cast<std::uint64_t>(low), std::bit_cast<std::uint64_t>(high)};
}

// Gathers one column's min and max for every bin, in bin order.
std::vector<bin_bits> bins_of(const plot_reduction& reduction, std::size_t column) {
    std::vector<bin_bits> bins;
    for (std::size_t b = 0; b < reduction.bins(); ++b)
        bins.push_back(bits(reduction.min(b, column), reduction.max(b, column)));
    return bins;
}

TEST(PlotReduction, BinsOfAPowerOfTwoRowsEachSkippingNaN) {
    // With 5 rows and at most 3 bins, 2 rows go in each bin, giving rows 0-1 as (1, 3), rows 2-3
    // as (1, 4) and row 4 as (5, 5). With at most 2 bins each needs 4 rows. A max of 0 is taken as
    // 1, needing 8. NaN is skipped unless a bin holds nothing else, and among equal zeros the
    // first keeps its sign.
    struct row {
        std::vector<double> values;  // one column
        std::size_t max_bins;
        std::uint64_t rows_per_bin;
        std::vector<bin_bits> bins;
    };
    const row rows[] = {
        {{3, 1, 4, 1, 5}, 8, 1, {bits(3, 3), bits(1, 1), bits(4, 4), bits(1, 1), bits(5, 5)}},
        {{3, 1, 4, 1, 5}, 5, 1, {bits(3, 3), bits(1, 1), bits(4, 4), bits(1, 1), bits(5, 5)}},
        {{3, 1, 4, 1, 5}, 3, 2, {bits(1, 3), bits(1, 4), bits(5, 5)}},
        {{3, 1, 4, 1, 5}, 2, 4, {bits(1, 4), bits(5, 5)}},
        {{3, 1, 4, 1, 5}, 1, 8, {bits(1, 5)}},
        {{3, 1, 4, 1, 5}, 0, 8, {bits(1, 5)}},  // no room is room for one bin
        // An odd number of bins leaves a half bin at each merge.
        {{7, 6, 5, 4, 3, 2, 1}, 3, 4, {bits(4, 7), bits(1, 3)}},
        {{9, -2, 8, 3, 0.5, 6, -7, 1, 2}, 4, 4, {bits(-2, 9), bits(-7, 6), bits(2, 2)}},
        // NaN never wins; a bin of NaN alone is NaN.
        {{nan, 2, nan, nan, -1}, 3, 2, {bits(2, 2), bits(nan, nan), bits(-1, -1)}},
        {{1, nan, nan, 5}, 1, 4, {bits(1, 5)}},
        {{nan, nan, nan, 5}, 1, 4, {bits(5, 5)}},
        {{-std::numeric_limits<double>::infinity(), nan, std::numeric_limits<double>::infinity()},
         1,
         4,
         {bits(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity())}},
        // Of equal zeros the first stands, across merged bins too.
        {{0.0, -0.0}, 1, 2, {bits(0.0, 0.0)}},
        {{-0.0, 0.0}, 1, 2, {bits(-0.0, -0.0)}},
        {{1, 0.0, -0.0, -0.0}, 1, 4, {bits(0.0, 1)}},
        {{}, 4, 1, {}},
    };
    for (const row& r : rows) {
        plot_reduction reduction(1, r.max_bins);
        reduction.add_rows(r.values.data(), r.values.size());
        EXPECT_EQ(reduction.rows(), r.values.size());
        EXPECT_EQ(reduction.rows_per_bin(), r.rows_per_bin) << r.values.size() << " rows, " << r.max_bins;
        EXPECT_EQ(bins_of(reduction, 0), r.bins) << r.values.size() << " rows, " << r.max_bins;
    }
}

TEST(PlotReduction, ColumnsAreReducedApart) {
    // Three rows of three columns are laid out row by row. With 2 bins each bin takes 2 rows, and
    // column 2's NaN in row 1 is skipped, leaving 10 alone in its first bin.
    const std::vector<double> rows = {1, -1, 10,   //
                                      2, -2, nan,  //
                                      3, -3, 30};
    plot_reduction reduction(3, 2);
    reduction.add_rows(rows.data(), 3);
    EXPECT_EQ(bins_of(reduction, 0), (std::vector<bin_bits>{bits(1, 2), bits(3, 3)}));
    EXPECT_EQ(bins_of(reduction, 1), (std::vector<bin_bits>{bits(-2, -1), bits(-3, -3)}));
    EXPECT_EQ(bins_of(reduction, 2), (std::vector<bin_bits>{bits(10, 10), bits(30, 30)}));
}

// However the rows are handed in, the same bins come out: blocks end anywhere in a bin.
TEST(PlotReduction, BlocksOfAnySizeGiveTheSameBins) {
    // A fixed seed keeps the data the same on every run; about one value in 50 is NaN.
    std::mt19937_64 random(28);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (const std::size_t max_bins : {1, 3, 64, 1000}) {
        std::vector<double> rows(2 * 1237);
        for (double& v : rows) v = random() % 50 == 0 ? nan : value(random);
        plot_reduction whole(2, max_bins);
        whole.add_rows(rows.data(), rows.size() / 2);
        for (const std::size_t block : {1, 7, 64, 1000}) {
            plot_reduction pieces(2, max_bins);
            for (std::size_t at = 0; at < rows.size() / 2; at += block)
                pieces.add_rows(rows.data() + 2 * at, std::min(block, rows.size() / 2 - at));
            EXPECT_EQ(pieces.rows_per_bin(), whole.rows_per_bin());
            EXPECT_EQ(bins_of(pieces, 0), bins_of(whole, 0)) << max_bins << " bins, blocks of " << block;
            EXPECT_EQ(bins_of(pieces, 1), bins_of(whole, 1)) << max_bins << " bins, blocks of " << block;
        }
    }
}

// Record n of the numbered sample holds 10 n: row i (from 0) shows n = i + 1 and 10 (i + 1).
TEST(PlotReduction, ReducesTheRowsOfARange) {
    // Range 0:100 with 2 bins takes 64 rows per bin: rows 0 to 63 show 10 to 640 and rows 64 to 99
    // show 650 to 1000. A stop past the 100 rows is cut to them, so 95:1000 holds 5 rows. An empty
    // range or one past the end reduces nothing.
    struct row {
        std::uint64_t first, stop;
        std::size_t max_bins;
        std::uint64_t rows;
        std::vector<bin_bits> value_bins;  // of the second column
    };
    const row rows[] = {
        {0, 100, 2, 100, {bits(10, 640), bits(650, 1000)}},
        {10, 30, 4, 20, {bits(110, 180), bits(190, 260), bits(270, 300)}},
        {95, 1000, 8, 5, {bits(960, 960), bits(970, 970), bits(980, 980), bits(990, 990), bits(1000, 1000)}},
        {40, 40, 8, 0, {}},
        {200, 300, 8, 0, {}},
    };
    for (const row& r : rows) {
        numbered_sample sample;
        sample.rows = 100;
        const vx::owned_file input = input_of(make_recording(sample));
        vx_metrics metrics{};
        const auto reader = Reader::from(input.get(), &metrics, nullptr);
        std::uint64_t last_told = 0;
        // The callback hears a count of rows read that never falls, and returning true lets the
        // read go on.
        const plot_reduction reduction = reduce_rows(*reader, r.first, r.stop, r.max_bins, [&](std::uint64_t read) {
            EXPECT_GE(read, last_told);
            last_told = read;
            return true;
        });
        EXPECT_EQ(reduction.rows(), r.rows) << r.first << ":" << r.stop;
        EXPECT_EQ(bins_of(reduction, 1), r.value_bins) << r.first << ":" << r.stop;
        // Nothing past the range is read: the rows told are those up to its stop.
        EXPECT_LE(last_told, r.stop);
    }
}

TEST(PlotReduction, StopsWhenToldTo) {
    numbered_sample sample;
    sample.rows = 50000;
    const vx::owned_file input = input_of(make_recording(sample));
    vx_metrics metrics{};
    const auto reader = Reader::from(input.get(), &metrics, nullptr);
    // A callback that always returns false ends the read early: some rows are reduced before the
    // stop is heard, but not all 50000.
    const plot_reduction reduction = reduce_rows(*reader, 0, 50000, 16, [](std::uint64_t) { return false; });
    EXPECT_GT(reduction.rows(), 0u);
    EXPECT_LT(reduction.rows(), 50000u);
}

// The survey of the pass that also reduces is the survey alone, and the bins are all the rows'.
TEST(PlotReduction, SurveysAndReducesInOnePass) {
    // The survey alone and the combined pass each read their own input of the same recording, with
    // their own metrics.
    for (const std::uint64_t count : {1, 3, 5000}) {
        numbered_sample sample;
        sample.rows = count;
        const vxgen::recording recording = make_recording(sample);
        const vx::owned_file alone_input = input_of(recording);
        vx_metrics alone_metrics{};
        const auto alone_reader = Reader::from(alone_input.get(), &alone_metrics, nullptr);
        const recording_survey alone = survey_recording(*alone_reader, alone_metrics);

        const vx::owned_file input = input_of(recording);
        vx_metrics metrics{};
        const auto reader = Reader::from(input.get(), &metrics, nullptr);
        const surveyed_plot both = survey_and_reduce(*reader, metrics, 1, {});
        EXPECT_EQ(both.survey.rows, alone.rows);
        EXPECT_EQ(both.survey.first_time, alone.first_time);
        EXPECT_EQ(both.survey.last_time, alone.last_time);
        EXPECT_EQ(both.survey.input_bytes, alone.input_bytes);
        EXPECT_EQ(both.reduction.rows(), count);
        // One bin per column holds every row, so column 0 spans n from 1 to count and column 1
        // spans 10 to 10 count.
        EXPECT_EQ(bins_of(both.reduction, 0), (std::vector<bin_bits>{bits(1, double(count))}));
        EXPECT_EQ(bins_of(both.reduction, 1), (std::vector<bin_bits>{bits(10, 10 * double(count))}));
    }
}

}  // namespace
}  // namespace vxfr::testing

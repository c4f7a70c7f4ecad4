/*
 * Reduces rows to at most max_bins bins per column, each holding the lowest and highest value of
 * its rows, for plotting. Rows fill bins of rows_per_bin_ rows in order. When the next row would
 * need a bin past the last, neighbouring pairs merge and the bin size doubles, so any number of
 * rows fits without a known total. reduce_rows feeds it a range read from a Reader in fixed
 * blocks; survey_and_reduce feeds it the rows a survey passes along.
 */
#include "engine/plot_reduction.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vxfr {

namespace {

// `value` replaces `kept` when lower (higher for `high`), or when `kept` is NaN: NaN never wins
// a comparison, so it stays only where nothing else came.
inline void keep_low(double& kept, double value) {
    if (value < kept || std::isnan(kept)) kept = value;
}

inline void keep_high(double& kept, double value) {
    if (value > kept || std::isnan(kept)) kept = value;
}

}  // namespace

// At least one bin, so there is always somewhere for a row to go. low_ and high_ hold bin b,
// column c at b * columns_ + c.
plot_reduction::plot_reduction(std::size_t columns, std::size_t max_bins)
    : columns_(columns), max_bins_(std::max<std::size_t>(1, max_bins)) {
    low_.resize(max_bins_ * columns_);
    high_.resize(max_bins_ * columns_);
}

void plot_reduction::add_rows(const double* rows, std::size_t count) {
    while (count > 0) {
        std::uint64_t bin = rows_ / rows_per_bin_;
        // With 4 bins of 2 rows, the 9th row (rows_ 8) gives bin 4. Merging leaves 2 bins of 4
        // rows, and 8 / 4 = 2 opens a new bin.
        if (bin == max_bins_) {
            merge_pairs();
            bin = rows_ / rows_per_bin_;
        }
        // The rows that still fall into this bin go in column by column.
        const std::uint64_t room = rows_per_bin_ - rows_ % rows_per_bin_;
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(room, count));
        double* low = &low_[bin * columns_];
        double* high = &high_[bin * columns_];
        std::size_t from = 0;
        // A new bin's first row seeds both extremes, overwriting zeros or values left in slots
        // above a merge. The loop then starts from the second row.
        if (bin == bins_) {
            std::copy(rows, rows + columns_, low);
            std::copy(rows, rows + columns_, high);
            ++bins_;
            from = 1;
        }
        for (std::size_t c = 0; c < columns_; ++c) {
            double lowest = low[c];
            double highest = high[c];
            for (std::size_t r = from; r < take; ++r) {
                const double value = rows[r * columns_ + c];
                keep_low(lowest, value);
                keep_high(highest, value);
            }
            low[c] = lowest;
            high[c] = highest;
        }
        rows += take * columns_;
        count -= take;
        rows_ += take;
    }
}

void plot_reduction::merge_pairs() {
    // An odd count carries its last bin over alone: 5 bins merge into 3, the third copied from bin
    // 4.
    const std::size_t merged = (bins_ + 1) / 2;
    for (std::size_t j = 0; j < merged; ++j) {
        const std::size_t left = 2 * j;
        const std::size_t right = left + 1;
        for (std::size_t c = 0; c < columns_; ++c) {
            // j is at most left, so in-place merging only reads bins that have not yet been
            // overwritten.
            low_[j * columns_ + c] = low_[left * columns_ + c];
            high_[j * columns_ + c] = high_[left * columns_ + c];
            if (right < bins_) {
                keep_low(low_[j * columns_ + c], low_[right * columns_ + c]);
                keep_high(high_[j * columns_ + c], high_[right * columns_ + c]);
            }
        }
    }
    bins_ = merged;
    rows_per_bin_ *= 2;
}

plot_reduction reduce_rows(Reader& reader, std::uint64_t first, std::uint64_t stop, std::size_t max_bins,
                           const reduction_progress& keep_going) {
    plot_reduction reduction(reader.column_count(), max_bins);
    // Blocks of the size a conversion decodes, so memory stays that of the bins.
    constexpr std::size_t block_values = 16384;
    // With zero columns the width is kept at 1 so the block is not empty. With 3 columns a block
    // is 16384 / 3 = 5461 rows.
    const std::size_t width = std::max<std::size_t>(1, reader.column_count());
    const std::size_t block_rows = std::max<std::size_t>(1, block_values / width);
    std::vector<double> block(width * block_rows);
    std::uint64_t read = 0;
    while (read < stop) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(block_rows, (read < first ? first : stop) - read));
        const std::size_t got = reader.return_rows(block.data(), wanted);
        if (read >= first) reduction.add_rows(block.data(), got);
        read += got;
        // A short read ends the loop. keep_going sees every row read so far, skipped ones
        // included, and false stops early with what was reduced.
        if (got < wanted || (keep_going && !keep_going(read))) break;
    }
    return reduction;
}

surveyed_plot survey_and_reduce(Reader& reader, const vx_metrics& metrics, std::size_t max_bins,
                                const reduction_progress& keep_going) {
    plot_reduction reduction(reader.column_count(), max_bins);
    recording_survey survey = survey_recording(reader, metrics, [&](const double* rows, std::size_t count) {
        reduction.add_rows(rows, count);
        // The survey's callback is told the rows reduced so far and gets keep_going's answer, or
        // true when no callback was given.
        return !keep_going || keep_going(reduction.rows());
    });
    return {std::move(survey), std::move(reduction)};
}

}  // namespace vxfr

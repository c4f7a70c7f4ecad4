#include "engine/inspect/plot_reduction.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vxfr {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A bin starts at +inf and -inf, so that NaN, which loses every comparison, needs no test of its
// own, and the first of equal values stays: `value < kept ? value : kept` is one minsd.
inline double lower(double kept, double value) { return value < kept ? value : kept; }
inline double higher(double kept, double value) { return value > kept ? value : kept; }

}  // namespace

plot_reduction::plot_reduction(std::size_t columns, std::size_t max_bins)
    : columns_(columns), max_bins_(std::max<std::size_t>(1, max_bins)) {
    low_.resize(max_bins_ * columns_);
    high_.resize(max_bins_ * columns_);
}

// A bin of NaN alone kept its start: no value took the minimum below +inf without taking the
// maximum above -inf.
double plot_reduction::min(std::size_t bin, std::size_t column) const {
    const double low = low_[bin * columns_ + column];
    return low == infinity && high_[bin * columns_ + column] == -infinity ? std::numeric_limits<double>::quiet_NaN()
                                                                          : low;
}

double plot_reduction::max(std::size_t bin, std::size_t column) const {
    const double high = high_[bin * columns_ + column];
    return high == -infinity && low_[bin * columns_ + column] == infinity ? std::numeric_limits<double>::quiet_NaN()
                                                                          : high;
}

void plot_reduction::add_rows(const double* rows, std::size_t count) {
    while (count > 0) {
        std::uint64_t bin = rows_ / rows_per_bin_;
        if (bin == max_bins_) {
            merge_pairs();
            bin = rows_ / rows_per_bin_;
        }
        double* low = &low_[bin * columns_];
        double* high = &high_[bin * columns_];
        if (bin == bins_) {
            std::fill(low, low + columns_, infinity);
            std::fill(high, high + columns_, -infinity);
            ++bins_;
        }
        // The rows that still fall into this bin, row by row: a chain of comparisons per column,
        // which run side by side.
        const std::uint64_t room = rows_per_bin_ - rows_ % rows_per_bin_;
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(room, count));
        for (std::size_t r = 0; r < take; ++r) {
            const double* row = rows + r * columns_;
            for (std::size_t c = 0; c < columns_; ++c) {
                low[c] = lower(low[c], row[c]);
                high[c] = higher(high[c], row[c]);
            }
        }
        rows += take * columns_;
        count -= take;
        rows_ += take;
    }
}

void plot_reduction::merge_pairs() {
    const std::size_t merged = (bins_ + 1) / 2;
    for (std::size_t j = 0; j < merged; ++j) {
        const std::size_t left = 2 * j;
        const std::size_t right = left + 1;
        for (std::size_t c = 0; c < columns_; ++c) {
            low_[j * columns_ + c] = low_[left * columns_ + c];
            high_[j * columns_ + c] = high_[left * columns_ + c];
            if (right < bins_) {
                low_[j * columns_ + c] = lower(low_[j * columns_ + c], low_[right * columns_ + c]);
                high_[j * columns_ + c] = higher(high_[j * columns_ + c], high_[right * columns_ + c]);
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
        if (got < wanted || (keep_going && !keep_going(read))) break;
    }
    return reduction;
}

surveyed_plot survey_and_reduce(Reader& reader, const vx_metrics& metrics, std::size_t max_bins,
                                const reduction_progress& keep_going) {
    plot_reduction reduction(reader.column_count(), max_bins);
    recording_survey survey = survey_recording(reader, metrics, [&](const double* rows, std::size_t count) {
        reduction.add_rows(rows, count);
        return !keep_going || keep_going(reduction.rows());
    });
    return {std::move(survey), std::move(reduction)};
}

}  // namespace vxfr

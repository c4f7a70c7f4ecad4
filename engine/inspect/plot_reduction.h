#pragma once
// The lowest and highest value of every column over bins of consecutive rows: what a plot needs of
// any number of rows to show every spike at the width of a screen, in memory of that width.
//
// The bins: rows are counted from 0 as they come; row k lies in bin k / w, with w the smallest
// power of two for which the rows fill at most `max_bins` bins. So the bins number between
// max_bins / 2 and max_bins once there are that many rows, and all but the last hold w rows.
// A bin's minimum and maximum skip NaN (a bin of NaN only has NaN for both); among equal values,
// -0 and +0, the first in row order stands.

#include "engine/inspect/recording_survey.h"
#include "reader/reader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vxfr {

class plot_reduction {
public:
    plot_reduction(std::size_t columns, std::size_t max_bins);

    // `count` rows, each `columns()` values one after another.
    void add_rows(const double* rows, std::size_t count);

    std::size_t columns() const { return columns_; }
    std::size_t bins() const { return bins_; }
    std::uint64_t rows() const { return rows_; }
    std::uint64_t rows_per_bin() const { return rows_per_bin_; }
    double min(std::size_t bin, std::size_t column) const;
    double max(std::size_t bin, std::size_t column) const;

private:
    void merge_pairs();

    std::size_t columns_;
    std::size_t max_bins_;
    std::size_t bins_ = 0;
    std::uint64_t rows_ = 0;
    std::uint64_t rows_per_bin_ = 1;
    std::vector<double> low_;  // bin by bin, a value per column
    std::vector<double> high_;
};

// Told the rows read so far; false stops the reading.
using reduction_progress = std::function<bool(std::uint64_t rows)>;

// Rows `first` to `stop` (from 0, stop excluded) of `reader`, fresh from its header, reduced to
// at most `max_bins` bins; the rows before `first` are read and dropped, and nothing after `stop`
// is read. Fewer rows when the data ends first or `keep_going` says stop.
plot_reduction reduce_rows(Reader& reader, std::uint64_t first, std::uint64_t stop, std::size_t max_bins,
                           const reduction_progress& keep_going);

// The whole recording in the one pass that surveys it; `metrics` are the reader's.
struct surveyed_plot {
    recording_survey survey;
    plot_reduction reduction;
};
surveyed_plot survey_and_reduce(Reader& reader, const vx_metrics& metrics, std::size_t max_bins,
                                const reduction_progress& keep_going);

}  // namespace vxfr

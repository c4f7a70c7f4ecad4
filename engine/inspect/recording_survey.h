#pragma once
// A recording read to its end without converting it: how many rows it gives, the times they
// span and how its data ends. An integrity check of an archive costs one read of each file.

#include "reader/data_end.h"
#include "reader/reader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace vxfr {

struct recording_survey {
    std::uint64_t rows = 0;
    // The absolute times (seconds, as the time column "T" gives them) of the first and last rows.
    std::optional<double> first_time;
    std::optional<double> last_time;
    // Seconds from the first row to the last, from their numbers, to the microsecond: the
    // difference of the two times above would carry the rounding of each.
    double duration = 0.0;
    std::uint64_t input_bytes = 0;
    std::optional<std::uint64_t> input_size;  // when the input can tell it
    data_end end;
};

// Each block of rows as the survey reads it, `count` rows of column_count() values one after
// another, for work that wants the same pass (a plot); false ends the survey there.
using survey_rows = std::function<bool(const double* rows, std::size_t count)>;

// Reads every row that `reader`, fresh from its header, gives; `metrics` are the reader's.
recording_survey survey_recording(Reader& reader, const vx_metrics& metrics, const survey_rows& each_block = {});

}  // namespace vxfr

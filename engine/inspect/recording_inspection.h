#pragma once
// One reading of a recording for the inspector: the whole recording, its header first and then
// every row once for the survey and the plot's bins, or a range of rows alone for the bins of a
// zoom. The caller runs it on a thread of its own and may stop it from another through a flag,
// read after every block of rows.

#include "engine/inspect/plot_reduction.h"
#include "engine/inspect/recording_survey.h"
#include "reader/reader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vxfr {

// What the header of a recording tells, before a row is read.
struct inspected_header {
    struct column {
        std::string name;
        std::string format;
        std::string source;
    };
    char version = 0;
    // Rows a second, a record of every channel each; 0 without a time step.
    double rate = 0.0;
    std::vector<ChannelSpec> channels;
    std::vector<column> columns;
    std::string text;
    // The absolute time column "T" if there is one, else the time from the start "t".
    std::optional<std::size_t> time_column;
};

struct inspection_request {
    std::string recording;  // its path
    std::size_t max_bins = 1;
    // Rows `first` to `stop` (from 0, stop excluded); none for the whole recording, with its
    // header and survey.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> rows;
};

// Told on the reading thread, in this order.
struct inspection_reports {
    // A whole reading's header, before its first row.
    std::function<void(const inspected_header&)> header;
    // After each block of rows unless cancelled: the share of the input read (whole), or of the
    // rows up to the range's stop.
    std::function<void(double fraction)> progress;
};

enum class inspection_outcome { read, cancelled, failed };

struct recording_inspection {
    inspection_outcome outcome = inspection_outcome::failed;
    // Of a whole reading that was not cancelled.
    std::optional<recording_survey> survey;
    // The bins of the rows read, from `first_row`; none when the reading failed.
    std::shared_ptr<const plot_reduction> bins;
    std::uint64_t first_row = 0;
    std::string failure;  // why it failed
};

// A failure to open or read the recording is handed back, never thrown: the reading thread has
// no one to catch it.
recording_inspection inspect_recording(const inspection_request& request, const std::atomic<bool>& cancelled,
                                       const inspection_reports& reports = {});

}  // namespace vxfr

/*
 * Reads a recording for the inspector in one of two ways. With no row range, it reports the header
 * first, then surveys every row and bins it for the plot in the same pass. With a row range, it
 * only bins those rows. A single keep_going lambda serves both paths: it checks the cancel flag
 * after every block and reports progress. inspect_recording wraps the reading so that any
 * std::exception comes back as the failure text of an inspection whose outcome stays failed.
 */
#include "engine/inspect/recording_inspection.h"

#include "engine/conversion/header_text.h"
#include "reader/output_spec.h"
#include "reader/recording_input.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace vxfr {

namespace {

// Every column is searched for "T" before any is searched for "t", so the absolute time wins
// whatever order the columns come in.
std::optional<std::size_t> find_time_column(const Reader& reader) {
    for (const char* name : {"T", "t"})
        for (std::size_t i = 0; i < reader.outputs.size(); ++i)
            if (reader.outputs[i].name == name) return i;
    return std::nullopt;
}

inspected_header header_of(const Reader& reader) {
    inspected_header header;
    header.version = reader.version;
    // A step of 0 or less gives a rate of 0 instead of an infinite or negative one.
    header.rate = reader.header.time_step > 0 ? 1.0 / reader.header.time_step : 0.0;
    header.channels = reader.header.channels;
    const std::vector<std::string> names = column_names(reader.header.comment, reader.outputs.size());
    for (std::size_t i = 0; i < reader.outputs.size(); ++i)
        header.columns.push_back({names[i], reader.outputs[i].format, column_source(reader.outputs[i])});
    header.text = reader.header.comment;
    header.time_column = find_time_column(reader);
    return header;
}

recording_inspection read_recording(const inspection_request& request, const std::atomic<bool>& cancelled,
                                    const inspection_reports& reports) {
    const recording_input input(request.recording);
    vx_metrics metrics{};
    const std::unique_ptr<Reader> reader = Reader::from(input.get(), &metrics, nullptr);
    const bool whole = !request.rows;
    if (whole && reports.header) reports.header(header_of(*reader));
    // The rows counted in `read` start from row 0, so for a range the rows read and dropped before
    // `first` also count toward the fraction of `stop`; max with 1 keeps a stop of 0 from dividing
    // by zero.
    const auto keep_going = [&](std::uint64_t read) {
        if (cancelled.load()) return false;
        if (reports.progress)
            reports.progress(
                whole ? (metrics.file_size != 0 ? double(metrics.bytes_read) / double(metrics.file_size) : 0.0)
                      : double(read) / double(std::max<std::uint64_t>(1, request.rows->second)));
        return true;
    };
    recording_inspection inspection;
    std::optional<recording_survey> survey;
    if (whole) {
        surveyed_plot plot = survey_and_reduce(*reader, metrics, request.max_bins, keep_going);
        // The bins are moved into a shared, immutable reduction, so several holders can keep the
        // plot without copying its bins.
        inspection.bins = std::make_shared<const plot_reduction>(std::move(plot.reduction));
        survey = std::move(plot.survey);
    } else {
        // The bins of a range start at this row, not at row 0.
        inspection.first_row = request.rows->first;
        inspection.bins = std::make_shared<const plot_reduction>(
            reduce_rows(*reader, request.rows->first, request.rows->second, request.max_bins, keep_going));
    }
    // A flag set after the last block still cancels: the caller has moved on from this reading.
    if (cancelled.load()) {
        inspection.outcome = inspection_outcome::cancelled;
    } else {
        inspection.outcome = inspection_outcome::read;
        // The survey exists only for a whole reading; a range leaves it empty, and a cancelled
        // reading drops it.
        inspection.survey = std::move(survey);
    }
    return inspection;
}

}  // namespace

recording_inspection inspect_recording(const inspection_request& request, const std::atomic<bool>& cancelled,
                                       const inspection_reports& reports) {
    try {
        return read_recording(request, cancelled, reports);
    } catch (const std::exception& failure) {
        // The default outcome is failed and no bins are set.
        recording_inspection failed;
        failed.failure = failure.what();
        return failed;
    }
}

}  // namespace vxfr

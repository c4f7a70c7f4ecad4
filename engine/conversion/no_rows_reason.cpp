#include "engine/conversion/no_rows_reason.h"

#include "reader/reader.h"
#include "support/core/iso_time.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace vxfr {

namespace {

constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();

std::string rows_text(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

// Seconds to the microsecond, as --info shows times: the product of step and record number
// carries the step's rounding.
std::string seconds_text(double seconds) {
    const double rounded = std::round(seconds * 1e6) / 1e6 + 0.0;  // + 0.0: no "-0"
    char text[32];
    const auto [end, failure] = std::to_chars(text, text + sizeof text, rounded);
    return failure == std::errc{} ? std::string(text, end) : std::string("?");
}

// The slice as vxconvert's --slice takes it, rows from 0 and the stop left out: record n is row
// n - 1, and the last record selected as an exclusive stop selects the same rows.
std::string slice_text(const slice& rows) {
    std::string text = std::to_string(rows.start - 1) + ":";
    if (rows.stop != none) text += std::to_string(rows.stop);
    if (rows.step != 1) text += ":" + std::to_string(rows.step);
    return text;
}

// What times the records 1 to `last_record` span, in the terms the range was given in: the
// relative time t for seconds, the absolute time T for date-times.
std::string span_text(const Reader::Header& header, const time_range& range, std::uint64_t last_record) {
    // The reader gives record n (from 1) the time step * (n - 1) + offset.
    const auto t = [&header](std::uint64_t record) {
        return header.time_step * static_cast<double>(record - 1) + header.time_offset;
    };
    const auto absolute = [&](std::uint64_t record) { return t(record) + static_cast<double>(header.start_time); };
    const bool dated = (range.start && range.start->absolute) || (range.stop && range.stop->absolute);
    const bool counted = (range.start && !range.start->absolute) || (range.stop && !range.stop->absolute);
    std::string text;
    if (counted || !dated) text = "t = " + seconds_text(t(1)) + " to " + seconds_text(t(last_record)) + " s";
    if (dated) {
        if (!text.empty()) text += ", ";
        text += iso8601_utc(absolute(1)) + " to " + iso8601_utc(absolute(last_record));
    }
    return text;
}

std::string recording_rows_text(const Reader& reader, std::uint64_t last_record) {
    // Rows numbered per channel record count each channel's records, not the rows.
    if (reader.per_channel_rows)
        return "the recording's rows (its longest channel holds " + std::to_string(last_record) + " records)";
    return "the recording's " + rows_text(last_record);
}

}  // namespace

std::string why_no_rows(const Reader& reader, const slice& asked, const std::optional<time_range>& range,
                        std::uint64_t last_record) {
    if (last_record == 0)
        return ended_early(reader.how_data_ended()) ? "the data ends before the first row"
                                                    : "the recording holds no rows";
    if (asked.start == none) return "the slice is empty (its stop is not after its start)";
    if (range) {
        const slice in_range = rows_in_time(*range, reader, slice{});
        const std::string range_text = "the time range " + time_range_text(*range);
        if (in_range.start > last_record)
            return range_text + " holds none of the recording's rows (" +
                   span_text(reader.header, *range, last_record) + ")";
        return "the slice " + slice_text(asked) + " selects none of the rows in " + range_text + " (rows " +
               std::to_string(in_range.start - 1) + " to " + std::to_string(std::min(in_range.stop, last_record) - 1) +
               ")";
    }
    return "the slice " + slice_text(asked) + " selects none of " + recording_rows_text(reader, last_record);
}

}  // namespace vxfr

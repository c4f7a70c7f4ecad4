#include "engine/conversion/time_range.h"

#include "engine/conversion/row_slice.h"
#include "reader/reader.h"
#include "support/core/error.h"
#include "support/core/iso_time.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace vxfr {

namespace {

constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
// Past this a record count no longer has a double of its own.
constexpr std::uint64_t last_countable = std::uint64_t{1} << 53;

std::optional<time_point> parse_point(std::string_view text) {
    if (text.find('-', 1) != std::string_view::npos) {
        const std::optional<double> instant = parse_iso8601(text);
        if (!instant) return std::nullopt;
        return time_point{*instant, true};
    }
    double seconds = 0.0;
    const char* const end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    if (text.empty() || failure != std::errc{} || stop != end || !std::isfinite(seconds)) return std::nullopt;
    return time_point{seconds, false};
}

// The first record number (from 1) whose time is at or after `point`, by the arithmetic the reader
// gives the time columns with; past every record when none is.
std::uint64_t first_record_from(const time_point& point, const Reader::Header& header) {
    const double start_time = static_cast<double>(header.start_time);
    const auto reached = [&](std::uint64_t n) {
        const double t = header.time_step * static_cast<double>(n) + header.time_offset;
        return (point.absolute ? t + start_time : t) >= point.seconds;
    };
    // The time never falls, so the records that reach the point follow all that do not.
    std::uint64_t low = 0;
    std::uint64_t high = last_countable;
    if (!reached(high)) return none;
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (reached(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low + 1;
}

// Seconds in their shortest text, which reads back to the same double; a date-time to the
// microsecond, as fine as the date-times read back go.
std::string point_text(const time_point& point) {
    if (point.absolute) return iso8601_utc(point.seconds);
    char text[32];
    const auto [end, failure] = std::to_chars(text, text + sizeof text, point.seconds);
    return failure == std::errc{} ? std::string(text, end) : std::string("?");
}

}  // namespace

std::optional<time_range> parse_time_range(std::string_view text) {
    // Date-times hold colons of their own: the range's colon is the one that leaves two valid ends.
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
        const std::string_view first = text.substr(0, colon);
        const std::string_view second = text.substr(colon + 1);
        time_range range;
        if (!first.empty() && !(range.start = parse_point(first))) continue;
        if (!second.empty() && !(range.stop = parse_point(second))) continue;
        return range;
    }
    return std::nullopt;
}

std::string time_range_text(const time_range& range) {
    return (range.start ? point_text(*range.start) : std::string()) + ":" +
           (range.stop ? point_text(*range.stop) : std::string());
}

slice rows_in_time(const time_range& range, const Reader& reader, const slice& rows) {
    if (std::none_of(reader.outputs.begin(), reader.outputs.end(), is_time_column))
        throw exception(error::bad_output_spec,
                        "No time column (t or T) in the output specification to select a "
                        "time range by");
    const Reader::Header& header = reader.header;
    if (!(header.time_step >= 0.0))
        throw exception(error::bad_output_spec, "The time steps backwards: no time range can select its rows");

    const std::uint64_t first = range.start ? first_record_from(*range.start, header) : 1;
    const std::uint64_t past = range.stop ? first_record_from(*range.stop, header) : none;
    const slice empty{none, none, 1};
    if (first == none || past <= first) return empty;
    const std::uint64_t last = past == none ? none : past - 1;

    // Both select: rows of the slice's steps that lie in the range.
    const std::uint64_t step = std::max<std::uint64_t>(1, rows.step);
    std::uint64_t from = std::max(first, rows.start);
    if (const std::uint64_t off_step = (from - rows.start) % step; off_step != 0) {
        if (from > none - (step - off_step)) return empty;
        from += step - off_step;
    }
    std::uint64_t to = std::min(last, rows.stop);
    if (to != none) to = to < rows.start ? 0 : rows.start + (to - rows.start) / step * step;
    if (from == none || to < from) return empty;
    return {from, to, step};
}

}  // namespace vxfr

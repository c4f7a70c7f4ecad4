#pragma once
// A span of a recording's time, "START:STOP", as the rows it selects. Either end is seconds from
// the recording's start, compared with its relative time t, or an ISO 8601 date-time, compared
// with its absolute time T (the start time plus t); either may be left open.

#include <optional>
#include <string>
#include <string_view>

namespace vxfr {

class Reader;
struct slice;

struct time_point {
    double seconds = 0.0;   // t, or seconds since 1970 when absolute
    bool absolute = false;  // given as a date-time
};

struct time_range {
    std::optional<time_point> start;  // none: from the first row
    std::optional<time_point> stop;   // none: to the last row; a row at the stop is not taken
};

// "10:20.5", ":60", "2026-03-14T09:30:00Z:2026-03-14T09:31:00+01:00"; nullopt when the text is
// none of these forms.
std::optional<time_range> parse_time_range(std::string_view text);

// The range as START:STOP that parse_time_range reads back to the same instants: seconds in the
// shortest text, date-times in UTC ("10:20.5", "2026-03-14T08:30:00Z:").
std::string time_range_text(const time_range& range);

// The rows of `rows` (the driver's record numbers) that lie in `range` by the recording's time
// base: the first from the first row at or after the start, the last before the first row at or
// after the stop. Rows numbered per channel record count each channel's records: a row is taken
// when its own channel's record lies in the range, and, as with any slice, the first channel to
// reach the last record ends the output. Code 10 when the output specification has no
// time column (t or T) or the time steps backwards.
slice rows_in_time(const time_range& range, const Reader& reader, const slice& rows);

}  // namespace vxfr

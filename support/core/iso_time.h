#pragma once
// Seconds since 1970-01-01 UTC as an ISO 8601 date-time, the way people and parsers read times,
// and back.

#include <optional>
#include <string>
#include <string_view>

namespace vxfr {

// "2026-03-14T09:26:53.125Z": to the microsecond, with only as many decimals (none, 3 or 6) as
// that needs. Outside the years 1 to 9999 the seconds themselves, as a number.
std::string iso8601_utc(double seconds);

// The same with exactly `decimals` (at most 9) digits after the seconds, as a column printed to
// that precision shows them.
std::string iso8601_utc(double seconds, int decimals);

// "2026-03-14T09:30:00Z", "2026-03-14 09:30:00.5+01:00", "2026-03-14T09:30" or "2026-03-14" as
// seconds since 1970. Without "Z" or an offset the time is local, in the zone TZ names. Nullopt
// for anything else, an impossible date or time included.
std::optional<double> parse_iso8601(std::string_view text);

}  // namespace vxfr

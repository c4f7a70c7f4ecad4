#pragma once
// Seconds since 1970-01-01 UTC as an ISO 8601 date-time, the way people and parsers read times.

#include <string>

namespace vxfr {

// "2026-03-14T09:26:53.125Z": to the microsecond, with only as many decimals (none, 3 or 6) as
// that needs. Outside the years 1 to 9999 the seconds themselves, as a number.
std::string iso8601_utc(double seconds);

}  // namespace vxfr

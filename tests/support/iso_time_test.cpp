/*
 * Tests iso8601_utc, which writes seconds since the Unix epoch as ISO 8601 UTC text, and
 * parse_iso8601, which reads text back to seconds or returns nullopt. The rows cover rounding of
 * fractions, times before 1970, years that need more than four digits, NaN and fixed decimal
 * counts. They also cover zone offsets and invalid fields. The last test sets TZ so that text
 * without a zone is read as local time, then restores TZ.
 */
#include "support/core/iso_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace vxfr {
namespace {

// With no decimal count, the fraction is rounded to microseconds and trailing zeros are dropped. A
// fraction of .0000015 becomes .000002, .125 keeps three digits, and a whole second shows none.
TEST(IsoTime, ShowsAsManyDecimalsAsTheMicrosecondNeeds) {
    struct row {
        double seconds;
        const char* text;
    };
    const row rows[] = {
        {0.0, "1970-01-01T00:00:00Z"},
        {1773480413.0, "2026-03-14T09:26:53Z"},
        {1773480413.125, "2026-03-14T09:26:53.125Z"},
        {1773480413.0000015, "2026-03-14T09:26:53.000002Z"},
        // Rounds up into the next second, minute and day instead of printing 60 seconds.
        {1773532799.9999996, "2026-03-15T00:00:00Z"},
        // Before 1970 the fraction still counts forward from the whole second below.
        {-0.25, "1969-12-31T23:59:59.750Z"},
        {-62135596800.0, "0001-01-01T00:00:00Z"},
        // Outside the years ISO 8601 writes in four digits: the number itself.
        {253402300800.0, "253402300800"},
        {-1e300, "-1.0000000000000001e+300"},
    };
    for (const row& r : rows) EXPECT_EQ(iso8601_utc(r.seconds), r.text) << r.seconds;
    // NaN has no date, so the text is just "nan".
    EXPECT_EQ(iso8601_utc(std::numeric_limits<double>::quiet_NaN()), "nan");
}

// An explicit count pads or rounds to exactly that many digits. For example, .125 at one decimal
// gives .1, a whole second at four gives .0000, and .96 at one carries into the next day as .0.
TEST(IsoTime, ShowsTheDecimalsAColumnAsksFor) {
    struct row {
        double seconds;
        int decimals;
        const char* text;
    };
    const row rows[] = {
        {1773480413.125, 3, "2026-03-14T09:26:53.125Z"},
        {1773480413.125, 0, "2026-03-14T09:26:53Z"},
        {1773480413.125, 1, "2026-03-14T09:26:53.1Z"},
        {1773480413.0, 4, "2026-03-14T09:26:53.0000Z"},
        {1773532799.96, 1, "2026-03-15T00:00:00.0Z"},
        {-0.25, 2, "1969-12-31T23:59:59.75Z"},
        // Past nine decimals a double of today's seconds holds no more digits.
        {0.5, 12, "1970-01-01T00:00:00.500000000Z"},
        {253402300800.0, 3, "253402300800"},
    };
    for (const row& r : rows) EXPECT_EQ(iso8601_utc(r.seconds, r.decimals), r.text) << r.seconds;
}

// A T or a space may separate date and time. The fraction may use a comma or a point. Offsets may
// be written +hh:mm, -hhmm or +hh, and seconds may be left out. An offset is subtracted:
// 10:26:53+01:00 is the same instant as 09:26:53Z. Nonexistent dates, hour 24, minute 60, an empty
// fraction, offset 24, trailing text, a one-digit month, a bare number and empty text are all
// rejected.
TEST(IsoTime, ReadsDateTimesWithTheirZones) {
    struct row {
        const char* text;
        std::optional<double> seconds;
    };
    const row rows[] = {
        {"2026-03-14T09:26:53Z", 1773480413.0},
        {"2026-03-14T09:26:53.125Z", 1773480413.125},
        {"2026-03-14 09:26:53,5Z", 1773480413.5},
        {"2026-03-14T10:26:53+01:00", 1773480413.0},
        {"2026-03-14T04:56:53-0430", 1773480413.0},
        {"2026-03-14T11:26:53+02", 1773480413.0},
        {"2026-03-14T09:26Z", 1773480360.0},
        {"1970-01-01T00:00:00Z", 0.0},
        {"1969-12-31T23:59:59Z", -1.0},
        {"2024-02-29T00:00:00Z", 1709164800.0},
        {"2026-02-29T00:00:00Z", std::nullopt},
        {"2026-04-31T00:00:00Z", std::nullopt},
        {"2026-03-14T24:00:00Z", std::nullopt},
        {"2026-03-14T09:60:00Z", std::nullopt},
        {"2026-03-14T09:26:53.Z", std::nullopt},
        {"2026-03-14T09:26:53+24:00", std::nullopt},
        {"2026-03-14T09:26:53Zjunk", std::nullopt},
        {"2026-3-14T09:26:53Z", std::nullopt},
        {"1773480413", std::nullopt},
        {"", std::nullopt},
    };
    for (const row& r : rows) EXPECT_EQ(parse_iso8601(r.text), r.seconds) << r.text;
}

// Text without a zone is read in the zone TZ names. TZ is process-wide, so the test saves the old
// value and puts it back afterwards.
TEST(IsoTime, ReadsLocalTimeInTheZoneTzNames) {
    const char* const previous = std::getenv("TZ");
    const std::optional<std::string> kept = previous ? std::optional<std::string>(previous) : std::nullopt;
    // An hour east of UTC in winter, two in summer (from the last Sunday of March).
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // tzset makes the C library read the new TZ, which otherwise might not be seen.
    tzset();
    // In March, before the switch, the zone is one hour east, so 10:26:53.25 local time is
    // 09:26:53.25Z.
    EXPECT_EQ(parse_iso8601("2026-03-14T10:26:53.25"), 1773480413.25);
    // A date alone means local midnight. In July the zone is two hours east, so the result lies
    // 7200 seconds before UTC midnight of that date.
    EXPECT_EQ(parse_iso8601("2026-07-01"), 1782856800.0);
    if (kept)
        setenv("TZ", kept->c_str(), 1);
    else
        unsetenv("TZ");
    // Makes the C library read the restored TZ again, so later tests see the old zone.
    tzset();
}

}  // namespace
}  // namespace vxfr

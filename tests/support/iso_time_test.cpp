#include "support/core/iso_time.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vxfr {
namespace {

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
    EXPECT_EQ(iso8601_utc(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
}  // namespace vxfr

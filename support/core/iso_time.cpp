#include "support/core/iso_time.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace vxfr {

namespace {

// 0001-01-01 and 10000-01-01 in seconds since 1970.
constexpr double first_second = -62135596800.0;
constexpr double past_last_second = 253402300800.0;

}  // namespace

std::string iso8601_utc(double seconds) {
    if (!(seconds >= first_second && seconds < past_last_second)) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", seconds);
        return text;
    }
    // Rounded once, to whole microseconds, so that 0.9999999 s does not print as ".000000" of the
    // wrong second.
    const auto micros = static_cast<long long>(std::llround(seconds * 1e6));
    long long whole = micros / 1000000;
    long long fraction = micros % 1000000;
    if (fraction < 0) {
        fraction += 1000000;
        whole -= 1;
    }
    const auto t = static_cast<std::time_t>(whole);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[48];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                               utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    if (fraction % 1000 != 0) {
        length += std::snprintf(text + length, sizeof text - length, ".%06lld", fraction);
    } else if (fraction != 0) {
        length += std::snprintf(text + length, sizeof text - length, ".%03lld", fraction / 1000);
    }
    return std::string(text, static_cast<std::size_t>(length)) + "Z";
}

}  // namespace vxfr

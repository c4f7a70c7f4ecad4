/*
 * Converts seconds since 1970 to ISO 8601 text and back, doing its own calendar arithmetic so that
 * years 1 to 9999 work and UTC needs no time zone. The formatters split the seconds into whole
 * seconds and a fraction in units of the last decimal, carry any rounding into the whole part, and
 * let gmtime_r print the date. The parser validates each field before converting. It then uses
 * utc_seconds for "Z" or an explicit offset, and mktime for local time.
 */
#include "support/core/iso_time.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vxfr {

namespace {

// 0001-01-01 and 10000-01-01 in seconds since 1970.
constexpr double first_second = -62135596800.0;
// Both bounds are compared as doubles, so a NaN or an infinity fails every comparison and prints
// as a number.
constexpr double past_last_second = 253402300800.0;

// `digits` decimal digits at `text` as a number, advancing past them; false when any is missing.
bool take_digits(std::string_view& text, std::size_t digits, int& value) {
    if (text.size() < digits) return false;
    for (std::size_t i = 0; i < digits; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    // Every character was checked to be a digit above, so from_chars cannot fail here, and at most
    // 4 digits always fit an int.
    std::from_chars(text.data(), text.data() + digits, value);
    text.remove_prefix(digits);
    return true;
}

bool take(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; parse_iso8601 checks that before it asks for the month's length.
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

// Seconds since 1970 of a date and time read as UTC, for every year, without the C library's
// range or its time zone.
long long utc_seconds(int year, int month, int day, int hour, int minute, int second) {
    // Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
    const int y = year - (month <= 2 ? 1 : 0);
    // Integer division rounds toward zero, so negative years step back 399 first to get floor
    // division into 400-year eras.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int year_of_era = y - era * 400;
    // Months are counted from March, so a leap day falls at the end of the year; March gives
    // (153*0+2)/5 = 0 and January gives (153*10+2)/5 = 306.
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // For 1970-01-01: y = 1969, era = 4, year_of_era = 369, day_of_year = 306, day_of_era =
    // 134685+92-3+306 = 135080, and 4*146097 + 135080 - 719468 = 0.
    const long long days = static_cast<long long>(era) * 146097 + day_of_era - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::string number_text(double seconds) {
    char text[32];
    // Seventeen significant digits are enough to print any double so that it reads back unchanged.
    std::snprintf(text, sizeof text, "%.17g", seconds);
    return text;
}

// `fraction` counts units of the last of `decimals` digits.
std::string date_time_text(long long whole, long long fraction, int decimals) {
    const auto t = static_cast<std::time_t>(whole);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[48];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                               utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    // The fraction is zero-padded to `decimals` digits: 5 with 3 decimals prints ".005".
    if (decimals > 0) length += std::snprintf(text + length, sizeof text - length, ".%0*lld", decimals, fraction);
    return std::string(text, static_cast<std::size_t>(length)) + "Z";
}

}  // namespace

std::string iso8601_utc(double seconds) {
    if (!(seconds >= first_second && seconds < past_last_second)) return number_text(seconds);
    // Rounded once, to whole microseconds, so that 0.9999999 s does not print as ".000000" of the
    // wrong second.
    const auto micros = static_cast<long long>(std::llround(seconds * 1e6));
    long long whole = micros / 1000000;
    long long fraction = micros % 1000000;
    // Division truncates toward zero, so for -0.5 s micros is -500000, which gives whole 0 and
    // fraction -500000; after this step that is whole -1 and fraction 500000, printed as
    // 1969-12-31T23:59:59.500Z.
    if (fraction < 0) {
        fraction += 1000000;
        whole -= 1;
    }
    // Six decimals only when the microseconds are not whole milliseconds; 500000 us is exactly 500
    // ms and prints with three.
    if (fraction % 1000 != 0) return date_time_text(whole, fraction, 6);
    if (fraction != 0) return date_time_text(whole, fraction / 1000, 3);
    return date_time_text(whole, 0, 0);
}

std::string iso8601_utc(double seconds, int decimals) {
    if (!(seconds >= first_second && seconds < past_last_second)) return number_text(seconds);
    decimals = std::clamp(decimals, 0, 9);
    long long unit = 1;
    for (int i = 0; i < decimals; ++i) unit *= 10;
    // The whole seconds are split off before rounding: near the year 9999 nanoseconds since 1970
    // pass what 64 bits hold. A fraction that rounds up to a whole second carries into it.
    const double floor_seconds = std::floor(seconds);
    long long whole = static_cast<long long>(floor_seconds);
    long long fraction = std::llround((seconds - floor_seconds) * static_cast<double>(unit));
    // For 1.9996 s at 3 decimals, the fraction rounds to 1000, which becomes 0 with whole 2,
    // printing ":02.000".
    if (fraction >= unit) {
        fraction -= unit;
        whole += 1;
    }
    return date_time_text(whole, fraction, decimals);
}

std::optional<double> parse_iso8601(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!take_digits(text, 4, year) || !take(text, '-') || !take_digits(text, 2, month) || !take(text, '-') ||
        !take_digits(text, 2, day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
    double fraction = 0.0;
    // A space is accepted in place of "T"; without either, the date alone means midnight.
    if (take(text, 'T') || take(text, ' ')) {
        if (!take_digits(text, 2, hour) || !take(text, ':') || !take_digits(text, 2, minute)) return std::nullopt;
        if (take(text, ':')) {
            if (!take_digits(text, 2, second)) return std::nullopt;
            if (take(text, '.') || take(text, ',')) {
                std::size_t digits = 0;
                while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
                if (digits == 0) return std::nullopt;
                const std::string decimals = "0." + std::string(text.substr(0, digits));
                // The digits are read after "0." so their count sets their place: "5" is 0.5 and
                // "05" is 0.05.
                std::from_chars(decimals.data(), decimals.data() + decimals.size(), fraction);
                text.remove_prefix(digits);
            }
        }
        // Second 60 is rejected too, so a leap second does not parse.
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }
    const long long as_utc = utc_seconds(year, month, day, hour, minute, second);
    if (text.empty()) {
        // Local time: the C library knows the zone's rules, daylight saving time included.
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        // -1 lets mktime work out whether daylight saving time applies at that local time.
        local.tm_isdst = -1;
        const std::time_t seconds = std::mktime(&local);
        // mktime's failure value -1 is also a real second; it is accepted when the same fields
        // read as UTC also give -1.
        if (seconds == static_cast<std::time_t>(-1) && as_utc != -1) return std::nullopt;
        return static_cast<double>(seconds) + fraction;
    }
    if (take(text, 'Z')) return text.empty() ? std::optional(static_cast<double>(as_utc) + fraction) : std::nullopt;
    const char sign = text.front();
    if (sign != '+' && sign != '-') return std::nullopt;
    text.remove_prefix(1);
    int offset_hours = 0, offset_minutes = 0;
    if (!take_digits(text, 2, offset_hours)) return std::nullopt;
    if (!text.empty()) {
        // The colon is optional, so "+0100" and "+01:00" both parse; with the hours alone the
        // minutes stay 0.
        take(text, ':');
        if (!take_digits(text, 2, offset_minutes) || !text.empty()) return std::nullopt;
    }
    if (offset_hours > 23 || offset_minutes > 59) return std::nullopt;
    // The offset is how far local time is ahead of UTC, so "09:30+01:00" becomes 08:30 UTC.
    const long long offset = (offset_hours * 3600 + offset_minutes * 60) * (sign == '-' ? -1 : 1);
    return static_cast<double>(as_utc - offset) + fraction;
}

}  // namespace vxfr

/*
 * Compiles a printf format for one double once, recognising "%" with an optional precision, an
 * optional "l" and e, f or g in either case. write_fast tries the exact path for e and f, and
 * append falls back to std::to_chars for recognised formats and to snprintf for all others.
 * Upper-case conversions are written in lower case and then upper-cased.
 */
#include "engine/text/value_format.h"

#include "engine/text/decimal_fast_path.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vxfr {

namespace {

// Fixed notation of the largest doubles has 309 integer digits; larger precisions take the
// general path rather than a bigger buffer.
constexpr int max_fast_precision = 100;
// Room for to_chars's fixed notation of the largest double at the greatest fast precision: 1 sign
// + 309 digits + 1 point + 100 decimals = 411.
constexpr std::size_t fast_buffer = 512;
static_assert(fast_buffer >= value_format::fast_chars);

void upper_case(char* begin, char* end) {
    for (char* p = begin; p != end; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

}  // namespace

value_format::value_format(std::string printf_format) : printf_format_(std::move(printf_format)) {
    // Only "%" [ "." digits ] [ "l" ] conversion is taken by the fast path.
    std::string_view f = printf_format_;
    if (f.empty() || f.front() != '%') return;
    f.remove_prefix(1);
    // printf's default when no precision is given; "%." alone gives 0.
    int precision = 6;
    if (!f.empty() && f.front() == '.') {
        f.remove_prefix(1);
        precision = 0;
        while (!f.empty() && std::isdigit(static_cast<unsigned char>(f.front()))) {
            precision = precision * 10 + (f.front() - '0');
            if (precision > max_fast_precision) return;
            f.remove_prefix(1);
        }
    }
    if (!f.empty() && f.front() == 'l') f.remove_prefix(1);
    // Anything left besides the conversion letter leaves fast_ false and the format to snprintf,
    // as in "%10.3f", where '1' follows '%'.
    if (f.size() != 1) return;
    const char c = f.front();
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != 'e' && lower != 'f' && lower != 'g') return;
    fast_ = true;
    conversion_ = lower;
    // "%.3E" gives conversion 'e', upper case and precision 3.
    upper_ = c != lower;
    precision_ = precision;
}

char* value_format::write_fast(char* out, double value) const {
    char* end = !fast_               ? nullptr
                : conversion_ == 'e' ? scientific_fast(out, value, precision_)
                : conversion_ == 'f' ? fixed_fast(out, value, precision_)
                                     : nullptr;
    if (end != nullptr && upper_) upper_case(out, end);
    return end;
}

bool value_format::append(std::string& out, double value) const {
    char buffer[fast_buffer];
    // A fast_ format whose value the exact path declines, or a %g, goes on to to_chars below.
    if (char* end = write_fast(buffer, value)) {
        out.append(buffer, end);
        return true;
    }
    if (!fast_) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        const int n = std::snprintf(buffer, sizeof buffer, printf_format_.c_str(), value);
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < sizeof buffer) {
            out.append(buffer, static_cast<std::size_t>(n));
        } else {
            const std::size_t at = out.size();
            // snprintf writes a terminating NUL, so one more byte is made room for and then cut
            // off.
            out.resize(at + static_cast<std::size_t>(n) + 1);
            std::snprintf(out.data() + at, static_cast<std::size_t>(n) + 1, printf_format_.c_str(), value);
            out.resize(at + static_cast<std::size_t>(n));
        }
#pragma GCC diagnostic pop
        return true;
    }
    const std::chars_format style = conversion_ == 'e'   ? std::chars_format::scientific
                                    : conversion_ == 'f' ? std::chars_format::fixed
                                                         : std::chars_format::general;
    const auto [end, status] = std::to_chars(buffer, buffer + sizeof buffer, value, style, precision_);
    if (status != std::errc()) return false;
    if (upper_) upper_case(buffer, end);
    out.append(buffer, end);
    return true;
}

}  // namespace vxfr

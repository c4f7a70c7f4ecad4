/*
 * Implements the header-text number scanners over a string view. scan_unsigned and scan_signed
 * share scan_integer, which detects the base ("0x" hexadecimal, a leading "0" octal, otherwise
 * decimal), builds the magnitude and flags overflow; each wrapper then fits sign and overflow into
 * its own range. scan_double first measures with subject_end exactly how many characters strtod
 * would take, copies only those into a terminated string and parses them with strtod_l in a cached
 * "C" locale. That way no read goes past the view and the process locale has no effect.
 */
#include "reader/text_scan.h"

#include <locale.h>  // newlocale: POSIX
#include <stdlib.h>  // strtod_l
#include <limits>
#include <string>

namespace vxfr::detail {
namespace {

// Letters map to 10 and up, so one table serves every base up to 36. Any other character gets int
// max, which is at least any base and so stops every digit loop.
int digit_value(char c) {
    if (is_ascii_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return std::numeric_limits<int>::max();
}

bool is_hex_digit(char c) { return digit_value(c) < 16; }

struct integer_text {
    std::uint64_t magnitude = 0;
    bool negative = false;
    bool overflow = false;
    std::size_t length = 0;
};

integer_text scan_integer(std::string_view text) {
    integer_text result;
    std::size_t i = skip_spaces(text, 0);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        result.negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '0') {
        // "0x" without a hexadecimal digit after it is the number 0 followed by an "x".
        if (i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && is_hex_digit(text[i + 2])) {
            base = 16;
            i += 2;
        } else {
            // The "0" itself is then read as the first octal digit, so a lone "0" has length 1 and
            // "09" stops after the zero with the value 0.
            base = 8;
        }
    }
    const std::size_t first_digit = i;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    for (; i < text.size(); ++i) {
        const int digit = digit_value(text[i]);
        if (digit >= base) break;
        const auto d = static_cast<std::uint64_t>(digit);
        const auto b = static_cast<std::uint64_t>(base);
        // Digits after an overflow are still consumed, as strtoull does.
        if (result.magnitude > (max - d) / b) {
            // With integer division, magnitude * b + d exceeds 2^64 - 1 exactly when magnitude >
            // (max - d) / b; the magnitude then stays frozen while the rest of the digits are
            // counted.
            result.overflow = true;
        } else {
            result.magnitude = result.magnitude * b + d;
        }
    }
    // A lone sign or only spaces give length 0, so neither counts as consumed.
    if (i == first_digit) return {};
    result.length = i;
    return result;
}

bool starts_with_letters(std::string_view text, std::string_view lower_case) {
    if (text.size() < lower_case.size()) return false;
    for (std::size_t i = 0; i < lower_case.size(); ++i) {
        const char c = text[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != lower_case[i]) return false;
    }
    return true;
}

std::size_t skip_exponent(std::string_view text, std::size_t i, char lower_letter) {
    if (i >= text.size() || (text[i] != lower_letter && text[i] != lower_letter - 'a' + 'A')) return i;
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t digits_end = skip_digits(text, j, 10);
    // An exponent letter with no digits after it, with or without a sign, is not taken: "1e+" ends
    // after the "1".
    return digits_end == j ? i : digits_end;
}

// The end of the longest prefix of text[i...] that strtod would take as an unsigned subject
// sequence; i itself when there is none.
std::size_t subject_end(std::string_view text, std::size_t i) {
    const std::string_view rest = text.substr(i);
    // "infinity" is tried before "inf" so that the longer spelling wins. The parenthesised part of
    // "nan" is taken only when its closing parenthesis is there.
    if (starts_with_letters(rest, "infinity")) return i + 8;
    if (starts_with_letters(rest, "inf")) return i + 3;
    if (starts_with_letters(rest, "nan")) {
        std::size_t j = i + 3;
        if (j < text.size() && text[j] == '(') {
            std::size_t k = j + 1;
            while (k < text.size() && (is_ascii_alnum(text[k]) || text[k] == '_')) ++k;
            if (k < text.size() && text[k] == ')') return k + 1;
        }
        return j;
    }
    int base = 10;
    std::size_t j = i;
    if (starts_with_letters(rest, "0x")) {
        base = 16;
        j += 2;
    }
    const std::size_t integer_end = skip_digits(text, j, base);
    std::size_t end = integer_end;
    if (end < text.size() && text[end] == '.') end = skip_digits(text, end + 1, base);
    // "1." counts through its integer digit and ".5" through end > integer_end + 1, but a lone "."
    // has no digits.
    const bool has_digits = integer_end > j || end > integer_end + 1;
    // Returning i + 1 keeps only the "0" and leaves the "x" unread.
    if (!has_digits) return base == 16 ? i + 1 : i;  // a bare "0x" reads as 0
    return skip_exponent(text, end, base == 16 ? 'p' : 'e');
}

locale_t c_locale() {
    // For "C" glibc hands back its built-in locale object, so this neither fails nor allocates.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

}  // namespace

std::size_t skip_spaces(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_ascii_space(text[pos])) ++pos;
    return pos;
}

std::size_t skip_digits(std::string_view text, std::size_t pos, int base) {
    while (pos < text.size() && digit_value(text[pos]) < base) ++pos;
    return pos;
}

scanned<std::uint64_t> scan_unsigned(std::string_view text) {
    const integer_text number = scan_integer(text);
    if (number.length == 0) return {0, 0};
    if (number.overflow) return {std::numeric_limits<std::uint64_t>::max(), number.length};
    // Negation wraps modulo 2^64: "-1" gives 2^64 - 1.
    return {number.negative ? 0 - number.magnitude : number.magnitude, number.length};
}

scanned<std::int64_t> scan_signed(std::string_view text) {
    const integer_text number = scan_integer(text);
    if (number.length == 0) return {0, 0};
    constexpr std::uint64_t max = std::numeric_limits<std::int64_t>::max();
    if (number.negative) {
        // A magnitude of exactly 2^63 still fits as the most negative value: 0 - 2^63 converts to
        // int64 min.
        if (number.overflow || number.magnitude > max + 1)
            return {std::numeric_limits<std::int64_t>::min(), number.length};
        return {static_cast<std::int64_t>(0 - number.magnitude), number.length};
    }
    if (number.overflow || number.magnitude > max) return {std::numeric_limits<std::int64_t>::max(), number.length};
    return {static_cast<std::int64_t>(number.magnitude), number.length};
}

scanned<double> scan_double(std::string_view text) {
    const std::size_t start = skip_spaces(text, 0);
    std::size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t end = subject_end(text, i);
    if (end == i) return {0.0, 0};
    // strtod needs a terminated string; the copy holds exactly the characters it will consume,
    // so a long run of text is copied once and never again.
    const std::string subject(text.substr(start, end - start));
    char* stop = nullptr;
    const double value = strtod_l(subject.c_str(), &stop, c_locale());
    // The length is counted from the start of the text, so it includes the leading spaces and the
    // sign, which the copy also holds.
    return {value, start + static_cast<std::size_t>(stop - subject.c_str())};
}

}  // namespace vxfr::detail

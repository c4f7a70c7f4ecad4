#include "reader/output_spec.h"

#include "reader/text_scan.h"

#include <cstdint>

namespace vxfr {
namespace {

constexpr std::string_view format_flags = "-+ #0";
constexpr std::string_view conversions = "fFeEaAgG";

bool is_identifier_char(char c) { return detail::is_ascii_alnum(c) || c == '_'; }

// A run of decimal digits as a number; a run beyond 64 bits saturates.
std::uint64_t digits_value(std::string_view digits) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
        value = value * 10 + digit;
    }
    return value;
}

// The end of a printf conversion for one double that starts at text[pos], or npos; its width and
// precision go to `column`. Width and precision are plain digit runs: the column format goes to
// printf, so nothing that strtoull would also accept there (white space, a sign, "0x") may reach it.
std::size_t format_end(std::string_view text, std::size_t pos, Replacement& column) {
    while (pos < text.size() && format_flags.find(text[pos]) != std::string_view::npos) ++pos;
    const std::size_t width = pos;
    pos = detail::skip_digits(text, width);
    column.width = digits_value(text.substr(width, pos - width));
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t precision = pos + 1;
        pos = detail::skip_digits(text, precision);
        if (pos == precision) return std::string_view::npos;
        column.precision = digits_value(text.substr(precision, pos - precision));
    }
    if (pos < text.size() && text[pos] == 'l') ++pos;
    if (pos == text.size() || conversions.find(text[pos]) == std::string_view::npos) return std::string_view::npos;
    return pos + 1;
}

}  // namespace

std::vector<Replacement> vx_parse_Replacement_list(std::string_view text) {
    if (text.empty() || text.front() != '{') return {};
    std::vector<Replacement> columns;
    std::int64_t index = 0;  // an item without brackets keeps the index of the one before
    std::size_t pos = 0;
    while (true) {
        ++pos;  // the "{"
        const std::size_t name_start = pos;
        if (pos == text.size() || !(detail::is_ascii_alpha(text[pos]) || text[pos] == '_')) return {};
        while (pos < text.size() && is_identifier_char(text[pos])) ++pos;
        if (pos == text.size()) return {};
        Replacement column;
        column.name = text.substr(name_start, pos - name_start);

        if (text[pos] == '[') {
            const auto number = detail::scan_signed(text.substr(pos + 1));
            if (number.length == 0) return {};
            pos += 1 + number.length;
            if (pos == text.size() || text[pos] != ']') return {};
            ++pos;
            if (pos == text.size()) return {};
            index = number.value;
        }
        column.index = index;

        if (text[pos] == ':') {
            const std::size_t format_start = pos + 1;
            pos = format_end(text, format_start, column);
            if (pos == std::string_view::npos || pos == text.size()) return {};
            column.format = text.substr(format_start, pos - format_start);
        }

        if (text[pos] != '}') return {};
        columns.push_back(std::move(column));

        pos = detail::skip_spaces(text, pos + 1);
        if (pos < text.size() && text[pos] == ',') pos = detail::skip_spaces(text, pos + 1);
        if (pos == text.size()) return columns;
        if (text[pos] != '{') return {};
    }
}

std::string column_source(const Replacement& column) {
    if (!column.name.starts_with('c')) return column.name;
    return column.name + "[" + std::to_string(column.index) + "]";
}

}  // namespace vxfr

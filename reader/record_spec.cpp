#include "reader/record_spec.h"

#include "reader/text_scan.h"

#include <algorithm>
#include <bit>

namespace vxfr {
namespace {

constexpr std::string_view field_types = "bfpsuz";

bool is_all_space(std::string_view text) { return std::all_of(text.begin(), text.end(), detail::is_ascii_space); }

// Reads the marker value that follows the "," of `field`, starting at text[pos]. Returns the
// position after it, or npos when the field cannot have a marker. Nothing readable is the
// marker 0, with the text continuing right after the ",".
std::size_t read_marker(std::string_view text, std::size_t pos, Record& field) {
    const std::string_view rest = text.substr(pos);
    const auto marker_width = static_cast<std::int32_t>(field.width);
    switch (field.type) {
    case 's':
    case 'z': {
        const auto value = detail::scan_signed(rest);
        field.marker = {static_cast<std::uint64_t>(value.value), marker_width, 's'};
        return pos + value.length;
    }
    case 'f': {
        if (field.width != 64) return std::string_view::npos;
        const auto value = detail::scan_double(rest);
        field.marker = {std::bit_cast<std::uint64_t>(value.value), 64, 'f'};
        return pos + value.length;
    }
    default: {
        const auto value = detail::scan_unsigned(rest);
        field.marker = {value.value, marker_width, 'u'};
        return pos + value.length;
    }
    }
}

}  // namespace

std::size_t scan_record_fields(std::string_view text, const std::function<void(const Record&)>& take) {
    if (text.size() < 2 || text.front() != '<') return 0;
    std::size_t count = 0;
    std::size_t pos = 1;
    while (true) {
        const std::size_t field_start = pos;
        // A field that cannot be read ends the list if only white space is left.
        const auto unreadable = [&] { return is_all_space(text.substr(field_start)) ? count : 0; };

        Record field;
        field.type = text[pos];
        if (field_types.find(field.type) == std::string_view::npos) return unreadable();
        const auto width = detail::scan_unsigned(text.substr(pos + 1));
        if (width.length == 0) return unreadable();
        field.width = width.value;
        pos += 1 + width.length;

        if (pos < text.size() && text[pos] == ',') {
            pos = read_marker(text, pos + 1, field);
            if (pos == std::string_view::npos) return unreadable();
        }
        take(field);
        ++count;

        if (pos == text.size()) return count;
        if (text[pos] == ':') {
            ++pos;
            if (pos == text.size()) return count;
        }
    }
}

std::vector<Record> vx_parse_Record_list(std::string_view text) {
    std::vector<Record> fields;
    if (scan_record_fields(text, [&fields](const Record& field) { fields.push_back(field); }) == 0) return {};
    return fields;
}

}  // namespace vxfr

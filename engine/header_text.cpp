#include "engine/header_text.h"

#include "reader/string_view_helpers.h"

#include <unordered_set>

namespace vxfr {

namespace {

constexpr std::string_view line_ends = "\r\n";
constexpr std::string_view comment_leaders = "%#/ \t";

std::vector<std::string_view> fields_of(std::string_view line) {
    return string_view_split(string_view_lstrip(line, comment_leaders), ",");
}

}  // namespace

std::vector<std::string> column_names(std::string_view header_text, std::size_t count) {
    const std::vector<std::string_view> lines = string_view_split(header_text, line_ends);
    // From the last line up; when no line matches, the search ends on the first line, whose
    // fields are the ones to take.
    std::vector<std::string_view> fields;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        fields = fields_of(*line);
        if (fields.size() == count) break;
    }

    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < fields.size() && i < count; ++i) {
        names.emplace_back(string_view_rstrip(string_view_lstrip(fields[i], " \t"), " \t"));
    }
    names.resize(count, "unnamed");

    // Appending "_" until the name differs from every earlier final name is the same as comparing
    // with each earlier name and starting over after every append, without the cubic cost when a
    // header names hundreds of columns alike.
    std::unordered_set<std::string> taken;
    for (std::string& name : names) {
        while (taken.count(name) != 0) name = string_view_identifier_next(name);
        taken.insert(name);
    }
    return names;
}

std::string header_timestamp(std::string_view header_text) {
    constexpr std::string_view marker = "\r\n% Acquired ";
    const std::size_t at = header_text.find(marker);
    if (at == std::string_view::npos) return {};
    std::string_view stamp = header_text.substr(at + marker.size());
    stamp = stamp.substr(0, stamp.find_first_of(line_ends));
    constexpr std::string_view ascii_space = " \t\n\v\f\r";
    return std::string(string_view_rstrip(string_view_lstrip(stamp, ascii_space), ascii_space));
}

}  // namespace vxfr

#include "engine/conversion/header_text.h"

#include "support/core/string_view_helpers.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace vxfr {

namespace {

constexpr std::string_view line_ends = "\r\n";
// A name repeated up to this many times more gets one more "_" per repeat.
constexpr std::size_t underscores_before_numbers = 16;

std::vector<std::string_view> fields_of(std::string_view line, std::string_view leaders) {
    return string_view_split(string_view_lstrip(line, leaders), ",");
}

// The line whose fields name `count` columns: the last with exactly `count` fields; none when
// no line has that many.
std::optional<std::size_t> names_line(const std::vector<std::string_view>& lines, std::size_t count,
                                      std::string_view leaders) {
    for (std::size_t k = lines.size(); k-- > 0;) {
        if (fields_of(lines[k], leaders).size() == count) return k;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string_view> names_fields(std::string_view header_text, std::size_t count, std::string_view leaders) {
    const std::vector<std::string_view> lines = string_view_split(header_text, line_ends);
    // When no line matches, the fields of the first line are the ones to take.
    const std::optional<std::size_t> line = names_line(lines, count, leaders);
    if (line) return fields_of(lines[*line], leaders);
    if (!lines.empty()) return fields_of(lines.front(), leaders);
    return {};
}

std::vector<std::string> column_names(std::string_view header_text, std::size_t count) {
    const std::vector<std::string_view> fields = names_fields(header_text, count, comment_leaders);
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < fields.size() && i < count; ++i) {
        names.emplace_back(string_view_rstrip(string_view_lstrip(fields[i], " \t"), " \t"));
    }
    names.resize(count, "unnamed");

    // Appending "_" until the name differs from every earlier final name is the same as comparing
    // with each earlier name and starting over after every append, without the cubic cost when a
    // header names hundreds of columns alike. Past a few underscores the names would grow with the
    // number of repeats (thousands of "unnamed" columns would make names thousands of characters
    // long and headers of hundreds of megabytes), so further repeats get "_" and a number instead.
    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, std::size_t> next_number;
    for (std::string& name : names) {
        std::string unique = name;
        for (std::size_t appended = 0; taken.count(unique) != 0 && appended < underscores_before_numbers; ++appended)
            unique = string_view_identifier_next(unique);
        if (taken.count(unique) != 0) {
            // Each name tried here ends in its own number, so every miss is a distinct earlier
            // name: the search costs at most one step per column overall.
            std::size_t& number = next_number.try_emplace(name, underscores_before_numbers + 1).first->second;
            do unique = name + "_" + std::to_string(number++);
            while (taken.count(unique) != 0);
        }
        taken.insert(unique);
        name = std::move(unique);
    }
    return names;
}

std::string header_text_naming(std::string_view header_text, std::size_t count, const std::vector<std::string>& names) {
    std::string named;
    for (const std::string& name : names) named += (named.empty() ? "" : ", ") + name;

    const std::vector<std::string_view> lines = string_view_split(header_text, line_ends);
    const std::optional<std::size_t> line = names_line(lines, count, comment_leaders);
    const bool read_back = line && names_line({lines.begin() + static_cast<std::ptrdiff_t>(*line) + 1, lines.end()},
                                              names.size(), comment_leaders) == std::nullopt;
    if (read_back) {
        const std::string_view old = lines[*line];
        const std::size_t start = static_cast<std::size_t>(old.data() - header_text.data());
        const std::size_t leader = old.size() - string_view_lstrip(old, comment_leaders).size();
        return std::string(header_text.substr(0, start + leader)) + named +
               std::string(header_text.substr(start + old.size()));
    }
    std::string text(header_text);
    if (!text.empty() && line_ends.find(text.back()) == std::string_view::npos) text += "\r\n";
    return text + "% " + named + "\r\n";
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

std::vector<std::string> legend_names(std::string_view header_text, std::size_t count) {
    const std::vector<std::string_view> fields = names_fields(header_text, count, {});
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < std::min(count, fields.size()); ++i) {
        names.emplace_back(string_view_rstrip(string_view_lstrip(fields[i], comment_leaders), " \t"));
    }
    names.resize(count, "?");
    return names;
}

}  // namespace vxfr

#pragma once
// What the writers take from a recording's header text besides copying it: the column names and
// the acquisition time stamp.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vxfr {

// The comment characters a names line may start with.
inline constexpr std::string_view comment_leaders = "%#/ \t";

// The comma-separated fields, empty ones skipped, of the line naming `count` columns: the last
// line with exactly `count` fields once `leaders` are stripped from its start, else the first
// line. The fields keep their spaces.
std::vector<std::string_view> names_fields(std::string_view header_text, std::size_t count, std::string_view leaders);

// Exactly `count` distinct names: the fields of the last line with `count` comma-separated fields
// (else of the first line), padded with "unnamed"; a repeated name gets "_" appended until unique.
std::vector<std::string> column_names(std::string_view header_text, std::size_t count);

// One name per column for a MATLAB legend, from the names line as found before its comment
// characters are stripped, padded with "?". Unlike column_names these stay as written,
// duplicates included.
std::vector<std::string> legend_names(std::string_view header_text, std::size_t count);

// The header text with its names line, the one column_names reads for `count` columns, naming
// `names` instead, so that column_names reads them back for names.size() columns. The line keeps
// its leading comment characters; without such a line, or when a later line would be read
// instead, the names go in a line "% a, b" of their own at the end.
std::string header_text_naming(std::string_view header_text, std::size_t count, const std::vector<std::string>& names);

// The text after "\r\n% Acquired " up to the end of its line, trimmed; empty without the marker.
std::string header_timestamp(std::string_view header_text);

}  // namespace vxfr

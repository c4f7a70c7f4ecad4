/*
 * Turns the --columns text into a list of entries, then into positions from 0 once a recording's
 * column names are known. parse_columns checks only the form of the text. resolve_columns compares
 * each entry with the names, so an out-of-range number or an unknown name fails only there.
 */
#include "cli/column_choice.h"

#include "cli/command_line.h"
#include "support/core/string_view_helpers.h"

#include <algorithm>
#include <charconv>

namespace vxconvert {

std::vector<column_ref> parse_columns(std::string_view text) {
    std::vector<column_ref> columns;
    for (std::size_t from = 0;;) {
        const std::size_t comma = text.find(',', from);
        // Names carry no blanks at either end, so "Time, Load" as the names line spells it works.
        const std::string_view entry = vxfr::string_view_rstrip(
            vxfr::string_view_lstrip(
                text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from), " \t"),
            " \t");
        if (entry.empty()) throw usage_error("empty column in '" + std::string(text) + "' for --columns");
        column_ref column;
        // Any character other than a digit makes the entry a name, so "3a" or "-1" is looked up as
        // a name rather than refused here.
        if (entry.find_first_not_of("0123456789") != std::string_view::npos) {
            column.name = std::string(entry);
        } else if (std::from_chars(entry.data(), entry.data() + entry.size(), column.number).ec != std::errc{} ||
                   column.number == 0) {
            // An all-digit entry too large for size_t also fails from_chars and gets this message,
            // the same one as 0.
            throw usage_error("invalid column number '" + std::string(entry) + "' for --columns (counted from 1)");
        }
        columns.push_back(std::move(column));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    return columns;
}

std::vector<std::size_t> resolve_columns(const std::vector<column_ref>& columns,
                                         const std::vector<std::string>& names) {
    const auto refusal = [&names](const std::string& entry) {
        std::string listed;
        for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
        return unknown_column("unknown column " + entry + " (the columns are " + listed + ")");
    };
    std::vector<std::size_t> positions;
    for (const column_ref& column : columns) {
        if (column.number != 0) {
            // Numbers count from 1: with three names, "3" gives position 2 and "4" is refused,
            // with all three names listed.
            if (column.number > names.size()) throw refusal(std::to_string(column.number));
            positions.push_back(column.number - 1);
            continue;
        }
        // When the names repeat, the first match wins; an entry given twice in the list yields its
        // position twice.
        const auto found = std::find(names.begin(), names.end(), column.name);
        if (found == names.end()) throw refusal("'" + column.name + "'");
        positions.push_back(static_cast<std::size_t>(found - names.begin()));
    }
    return positions;
}

}  // namespace vxconvert

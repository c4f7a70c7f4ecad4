/*
 * Spells values and headers in a CSV dialect, maps the front ends' words to dialect parts, rejects
 * a decimal comma beside comma delimiters, and quotes fields where RFC 4180 needs it.
 */
#include "engine/conversion/csv_dialect.h"

#include <algorithm>

namespace vxfr {

void csv_dialect::localize(char* begin, char* end) const {
    // Every '.' in the range becomes ',', so "1.5" is written as "1,5".
    if (decimal_comma) std::replace(begin, end, '.', ',');
}

std::string csv_dialect::header_text(std::string_view recording_text, const std::vector<std::string>& names) const {
    switch (header) {
    case csv_header::verbatim: {
        if (crlf) return std::string(recording_text);
        // One file, one kind of line end.
        std::string text;
        // Drops only the '\r' of each "\r\n" pair, keeping lone '\r' and '\n': "a\r\nb" becomes
        // "a\nb".
        for (std::size_t at = 0; at < recording_text.size(); ++at) {
            if (recording_text.substr(at, 2) == "\r\n") continue;
            text += recording_text[at];
        }
        return text;
    }
    case csv_header::names: {
        std::string line;
        for (const std::string& name : names) {
            // The bare delimiter, without the space that separator() writes after a comma.
            if (!line.empty()) line += delimiter;
            line += csv_field(name, delimiter);
        }
        return line + std::string(line_end());
    }
    case csv_header::none: break;
    }
    // With csv_header::none the file starts straight with its rows.
    return {};
}

std::optional<csv_header> csv_header_named(std::string_view word) {
    if (word == "verbatim") return csv_header::verbatim;
    if (word == "names") return csv_header::names;
    if (word == "none") return csv_header::none;
    return std::nullopt;
}

std::optional<char> csv_delimiter_named(std::string_view word) {
    // Any of the three delimiters given as itself is returned as its single character.
    if (word == "," || word == ";" || word == "\t") return word.front();
    if (word == "tab") return '\t';
    return std::nullopt;
}

std::optional<bool> crlf_named(std::string_view word) {
    if (word == "crlf") return true;
    if (word == "lf") return false;
    return std::nullopt;
}

std::optional<std::string> dialect_conflict(const csv_dialect& dialect) {
    // A comma would then both sit inside values and separate them.
    if (dialect.decimal_comma && dialect.delimiter == ',')
        return "a decimal comma needs another delimiter than the comma (';' or a tab)";
    return std::nullopt;
}

std::string csv_field(std::string_view text, char delimiter) {
    // Quoting also keeps leading or trailing spaces; a"b is written as "a""b".
    const bool quoted = text.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string_view::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted) return std::string(text);
    std::string field = "\"";
    for (const char c : text) {
        field += c;
        if (c == '"') field += '"';
    }
    return field + "\"";
}

}  // namespace vxfr

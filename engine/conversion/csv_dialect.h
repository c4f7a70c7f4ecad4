#pragma once
// How a CSV file spells its rows: the header it starts with, what separates values and ends
// lines, and the decimal sign. The default is the converter's own spelling, byte for byte.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vxfr {

enum class csv_header {
    verbatim,  // the recording's header text
    names,     // one line of column names, quoted where they need it
    none,
};

struct csv_dialect {
    csv_header header = csv_header::verbatim;
    char delimiter = ',';  // ',', ';' or '\t'
    bool decimal_comma = false;
    bool crlf = true;

    bool operator==(const csv_dialect&) const = default;

    // A comma keeps the space after it that the converter has always written; ";" and a tab
    // stand alone.
    std::string_view separator() const { return delimiter == ',' ? ", " : std::string_view(&delimiter, 1); }
    std::string_view line_end() const { return crlf ? "\r\n" : "\n"; }

    // The value text [begin, end) as this dialect writes it: a decimal comma replaces the point.
    // Applied to text already formatted, so a table of formatted values needs it once.
    void localize(char* begin, char* end) const;

    // What the file starts with, from the recording's header text and the columns' names.
    std::string header_text(std::string_view recording_text, const std::vector<std::string>& names) const;
};

// The dialect's parts by the words the front ends take; nullopt for any other word.
std::optional<csv_header> csv_header_named(std::string_view word);  // verbatim, names, none
std::optional<char> csv_delimiter_named(std::string_view word);     // ",", ";", "tab" or a tab
std::optional<bool> crlf_named(std::string_view word);              // crlf, lf

// Why the dialect cannot be written (a decimal comma beside comma delimiters); nullopt when it can.
std::optional<std::string> dialect_conflict(const csv_dialect& dialect);

// A field as RFC 4180 writes it: in double quotes, its own doubled, when it holds the delimiter, a
// quote, a line end or a space at either end; else as it is.
std::string csv_field(std::string_view text, char delimiter);

}  // namespace vxfr

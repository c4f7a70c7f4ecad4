/*
 * Splits, trims and rewrites text byte by byte, taking only ASCII letters and digits as identifier
 * characters, so every byte of multi-byte UTF-8 text counts as a non-letter.
 */
#include "support/core/string_view_helpers.h"

#include <algorithm>

namespace vxfr {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_letter_or_digit(char c) { return is_letter(c) || (c >= '0' && c <= '9'); }

}  // namespace

std::vector<std::string_view> string_view_split(std::string_view text, std::string_view delimiters) {
    std::vector<std::string_view> pieces;
    // Leading delimiters are skipped and runs of them between pieces are skipped as one, so
    // splitting ",a,,b" on "," gives "a" and "b".
    std::size_t start = text.find_first_not_of(delimiters);
    while (start != std::string_view::npos) {
        const std::size_t end = text.find_first_of(delimiters, start);
        // When no delimiter follows, end is npos, and substr then takes the rest of the text as
        // the last piece.
        pieces.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = text.find_first_not_of(delimiters, end);
    }
    return pieces;
}

std::string_view string_view_lstrip(std::string_view text, std::string_view characters) {
    const std::size_t start = text.find_first_not_of(characters);
    // Text made only of stripped characters, or empty text, gives an empty view at the end.
    return text.substr(start == std::string_view::npos ? text.size() : start);
}

std::string_view string_view_rstrip(std::string_view text, std::string_view characters) {
    const std::size_t last = text.find_last_not_of(characters);
    // With no kept character last is npos, and the result is the empty view at the start.
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::string string_view_identifier(std::string_view text) {
    std::string identifier(text);
    for (std::size_t i = 0; i < identifier.size(); ++i) {
        const char c = identifier[i];
        // The first character must be a letter and later ones may be digits, so "1st col" becomes
        // "_st_col"; empty text stays empty.
        const bool kept = i == 0 ? is_letter(c) : is_letter_or_digit(c);
        if (!kept) identifier[i] = '_';
    }
    return identifier;
}

std::string string_view_identifier_next(std::string_view text) {
    std::string next(text);
    next += '_';
    return next;
}

bool string_view_is_ascii(std::string_view text) {
    // char may be signed, so the byte is compared as unsigned; otherwise bytes of 128 and above
    // would be negative and pass.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace vxfr

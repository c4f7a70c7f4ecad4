#pragma once
// Small text helpers for a recording's header text: column names, and how the writers store it.

#include <string>
#include <string_view>
#include <vector>

namespace vxfr {

// The maximal runs of text that hold no delimiter; never an empty piece.
std::vector<std::string_view> string_view_split(std::string_view text, std::string_view delimiters);
std::string_view string_view_lstrip(std::string_view text, std::string_view characters);
std::string_view string_view_rstrip(std::string_view text, std::string_view characters);
// Same length; every character that cannot stand in an identifier becomes "_".
std::string string_view_identifier(std::string_view text);
// The text followed by "_", to make a duplicate name unique.
std::string string_view_identifier_next(std::string_view text);
// Whether every byte is below 128; such text reads the same in every 8-bit encoding.
bool string_view_is_ascii(std::string_view text);

}  // namespace vxfr

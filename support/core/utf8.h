#pragma once
// Recognising well-formed UTF-8 one sequence at a time, for writers whose formats declare their
// texts as UTF-8 and must not pass on bytes that are not.

#include <cstddef>
#include <string>
#include <string_view>

namespace vx {

struct utf8_sequence {
    std::size_t length;  // bytes taken: the whole sequence, or its maximal ill-formed subpart
    bool well_formed;
};

// The sequence that starts at text[at], at < text.size(). An ill-formed one takes the bytes up to
// the first that cannot continue it (at least one), so that a caller replacing it resumes where
// the next sequence may start.
utf8_sequence next_utf8_sequence(std::string_view text, std::size_t at);

// The text with each maximal ill-formed subpart replaced by one U+FFFD, as Unicode recommends, for
// readers that insist on UTF-8 (MATLAB's char arrays, JSON parsers).
std::string well_formed_utf8(std::string_view text);

// The text with every byte outside a well-formed sequence read as the Latin-1 character of that
// value, as NumPy reads the escapes the .npy writer gives such bytes: the same names in both.
std::string utf8_with_latin1_strays(std::string_view text);

// The code points of text that is already well-formed UTF-8.
std::u32string code_points(std::string_view well_formed);

}  // namespace vx

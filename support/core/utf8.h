#pragma once
// Recognising well-formed UTF-8 one sequence at a time, for writers whose formats declare their
// texts as UTF-8 and must not pass on bytes that are not.

#include <cstddef>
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

}  // namespace vx

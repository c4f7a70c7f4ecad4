/*
 * Copies text, keeping each well-formed UTF-8 sequence and writing one U+FFFD for each ill-formed
 * one reported by next_utf8_sequence, while counting characters.
 */
#include "engine/well_formed_utf8.h"

#include "support/core/utf8.h"

namespace vxfr {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

}  // namespace

utf8_characters well_formed_utf8(std::string_view text) {
    utf8_characters result;
    result.text.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const vx::utf8_sequence sequence = vx::next_utf8_sequence(text, at);
        if (sequence.well_formed) {
            result.text.append(text.substr(at, sequence.length));
        } else {
            result.text.append(replacement_character);
        }
        ++result.count;
        // Advances by the reported length whether or not the sequence was well formed.
        at += sequence.length;
    }
    return result;
}

}  // namespace vxfr

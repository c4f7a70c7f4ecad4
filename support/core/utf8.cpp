#include "support/core/utf8.h"

namespace vx {

// Ranges of the second byte follow the table of well-formed sequences: they rule out overlong
// forms, surrogates and code points above U+10FFFF.
utf8_sequence next_utf8_sequence(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {1, true};
    std::size_t trailing = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false};
    }
    std::size_t length = 1;
    for (std::size_t k = 0; k < trailing; ++k, ++length) {
        if (at + length >= text.size()) return {length, false};
        const auto next = static_cast<unsigned char>(text[at + length]);
        if (next < low || next > high) return {length, false};
        low = 0x80;
        high = 0xBF;
    }
    return {length, true};
}

}  // namespace vx

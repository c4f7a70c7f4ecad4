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

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

}  // namespace

std::string well_formed_utf8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const utf8_sequence sequence = next_utf8_sequence(text, at);
        result.append(sequence.well_formed ? text.substr(at, sequence.length) : replacement_character);
        at += sequence.length;
    }
    return result;
}

// A stray byte is at least 0x80, so its character takes two bytes: 110000xx 10xxxxxx.
std::string utf8_with_latin1_strays(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const utf8_sequence sequence = next_utf8_sequence(text, at);
        if (sequence.well_formed) {
            result.append(text.substr(at, sequence.length));
            at += sequence.length;
        } else {
            const auto stray = static_cast<unsigned char>(text[at++]);
            result += static_cast<char>(0xC0 | (stray >> 6));
            result += static_cast<char>(0x80 | (stray & 0x3F));
        }
    }
    return result;
}

// The code points of well-formed UTF-8: a lead byte keeps 7, 5, 4 or 3 payload bits for sequences
// of 1 to 4 bytes, each continuation byte 6 more.
std::u32string code_points(std::string_view well_formed) {
    static constexpr unsigned char lead_mask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    std::u32string points;
    points.reserve(well_formed.size());
    for (std::size_t at = 0; at < well_formed.size();) {
        const auto lead = static_cast<unsigned char>(well_formed[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = lead & lead_mask[length];
        for (std::size_t k = 1; k < length; ++k) {
            point = (point << 6) | (static_cast<unsigned char>(well_formed[at + k]) & 0x3Fu);
        }
        points += point;
        at += length;
    }
    return points;
}

}  // namespace vx

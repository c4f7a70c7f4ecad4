/*
 * Turns text and doubles into JSON tokens. Strings are first made well-formed UTF-8 and then
 * escaped byte by byte. Numbers are written in their shortest round-trip form, or as null.
 */
#include "cli/json_text.h"

#include "support/core/utf8.h"

#include <charconv>
#include <cmath>

namespace vxconvert {

std::string json_string(std::string_view text) {
    const std::string characters = vx::well_formed_utf8(text);
    std::string out;
    out.reserve(characters.size() + 2);
    out += '"';
    // Going byte by byte is enough: every escaped character is ASCII, and each byte of a multibyte
    // UTF-8 sequence is 0x80 or above, so it passes through as it is.
    for (const char c : characters) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string json_number(double value) {
    if (!std::isfinite(value)) return "null";
    char text[32];
    const auto [end, failure] = std::to_chars(text, text + sizeof text, value);
    // A to_chars failure for lack of room also gives null.
    return failure == std::errc{} ? std::string(text, end) : std::string("null");
}

}  // namespace vxconvert

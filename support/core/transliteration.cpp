#include "support/core/transliteration.h"

#include <cstddef>
#include <map>
#include <string_view>

namespace vx {
namespace {

const std::map<char32_t, std::string_view>& transliterations() {
    static const std::map<char32_t, std::string_view> table{
        {U'\u2018', "'"},   {U'\u2019', "'"},   {U'\u2013', "-"},  {U'\u2014', "-"},        {U'\u00D7', "*"},
        {U'\u00F7', "/"},   {U'\u00B5', "u"},   {U'\u221A', "rt"}, {U'\u00B0', "deg"},      {U'\u03A9', "Ohm"},
        {U'\u00B1', "+/-"}, {U'\u2213', "-/+"}, {U'\u00B2', "^2"}, {U'\u222B', "Integral"}, {U'\u00A0', " "},
        {U'\u202F', " "},   {U'\u2212', "-"},
    };
    return table;
}

// How many bytes the sequence led by `lead` takes. Lead bytes above 0xF4 are read as four-byte
// leads and continuation bytes are not checked: the transliteration only has to be total, and
// anything it does not know becomes "?" anyway.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;  // ASCII, and a stray continuation byte standing for itself
}

char32_t decode(const unsigned char* bytes, std::size_t length) {
    static constexpr unsigned char lead_bits[] = {0xFF, 0x1F, 0x0F, 0x07};
    char32_t code = bytes[0] & lead_bits[length - 1];
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (bytes[i] & 0x3Fu);
    return code;
}

}  // namespace

void _to_human(const char* first, const char* last, std::string& out) {
    const auto& table = transliterations();
    auto at = reinterpret_cast<const unsigned char*>(first);
    const auto end = reinterpret_cast<const unsigned char*>(last);
    while (at < end) {
        const std::size_t length = sequence_length(*at);
        if (length > static_cast<std::size_t>(end - at)) {
            out += '?';
            return;
        }
        const char32_t code = decode(at, length);
        at += length;
        if (const auto found = table.find(code); found != table.end())
            out += found->second;
        else if (code < 128)
            out += static_cast<char>(code);
        else
            out += '?';
    }
}

}  // namespace vx

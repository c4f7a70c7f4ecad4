/*
 * Parses a record spec string into fields, reading type letters, widths and optional markers with
 * the strtoull family, and computes a record's byte size and its count of value-yielding fields.
 */
#include "tools/vxgen/record_layout.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace vxgen {

namespace {

bool is_blank(std::string_view text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// Reads the marker after a ','; `at` points past the ',' and moves past what was read. Nothing
// readable means a marker of 0, as readers take it.
std::uint64_t read_marker(const std::string& text, std::size_t& at, const field& f) {
    // Base 0 lets markers be hex or octal; when nothing is readable `end` equals `begin`, `at`
    // stays put and the marker is 0.
    const char* begin = text.c_str() + at;
    char* end = nullptr;
    std::uint64_t bits = 0;
    errno = 0;
    switch (f.type) {
    case 's':
    // A negative marker is stored as its 64-bit two's complement.
    case 'z': bits = static_cast<std::uint64_t>(std::strtoll(begin, &end, 0)); break;
    case 'f':
        if (f.width != 64) throw std::invalid_argument("only 64-bit float fields can be markers");
        bits = std::bit_cast<std::uint64_t>(std::strtod(begin, &end));
        break;
    default: bits = std::strtoull(begin, &end, 0); break;
    }
    // errno was cleared before the switch, so ERANGE here comes from this marker's conversion.
    if (errno == ERANGE) throw std::invalid_argument("marker out of range in record spec: " + text);
    at += static_cast<std::size_t>(end - begin);
    return bits;
}

}  // namespace

std::vector<field> parse_record_layout(std::string_view spec) {
    const std::string text(spec);  // strtoull and friends need a terminator
    const auto unreadable = [&text]() { return std::invalid_argument("cannot read record spec: " + text); };
    // The spec must start with '<' and hold something after it.
    if (text.size() < 2 || text[0] != '<') throw unreadable();

    std::vector<field> fields;
    std::size_t at = 1;
    while (at < text.size()) {
        const std::size_t start = at;
        const char type = text[at];
        // Anything but a type letter ends the spec, yet only after at least one field and when
        // only white space follows.
        if (std::string_view("bfpsuz").find(type) == std::string_view::npos) {
            if (fields.empty() || !is_blank(spec.substr(start))) throw unreadable();
            break;
        }
        const char* digits = text.c_str() + at + 1;
        char* end = nullptr;
        errno = 0;
        // Widths use base 0 too: "u0x10" is 16 bits wide.
        const unsigned long long width = std::strtoull(digits, &end, 0);
        if (end == digits) {
            if (fields.empty() || !is_blank(spec.substr(start))) throw unreadable();
            break;
        }
        if (errno == ERANGE || width > 64) throw std::invalid_argument("a field is at most 64 bits wide: " + text);
        at += 1 + static_cast<std::size_t>(end - digits);

        field f{type, static_cast<unsigned>(width), {}};
        // For "<u8,0xA5:s24" the first field takes marker 0xA5, the ':' is skipped and s24 follows
        // with none.
        if (at < text.size() && text[at] == ',') {
            ++at;
            f.marker = read_marker(text, at, f);
        }
        fields.push_back(f);
        // The separator is optional, so "<u8s16" reads as two fields.
        if (at < text.size() && text[at] == ':') ++at;
    }
    return fields;
}

std::size_t record_bytes(const std::vector<field>& fields) {
    std::size_t bits = 0;
    // u8 and s24 make 32 bits, 4 bytes; u8 and s20 make 28 and are refused.
    for (const field& f : fields) bits += f.width;
    if (bits % 8 != 0)
        throw std::invalid_argument("record fields add up to " + std::to_string(bits) + " bits, not whole bytes");
    return bits / 8;
}

std::size_t value_fields(const std::vector<field>& fields) {
    std::size_t n = 0;
    for (const field& f : fields)
        if (!f.marker && f.type != 'p') ++n;
    return n;
}

}  // namespace vxgen

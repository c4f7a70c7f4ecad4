/*
 * Serializes integers and doubles as fixed-width little-endian byte strings and writes the 16-bit
 * length-prefixed strings the layouts share.
 */
#include "tools/vxgen/layout.h"
#include "tools/vxgen/vxgen.h"

#include <bit>
#include <limits>
#include <stdexcept>

namespace vxgen {

namespace {

// Least significant byte first, keeping `bytes` bytes and dropping higher bits: 0x1234 with 2
// bytes gives 34 12.
std::string little_endian(std::uint64_t v, int bytes) {
    std::string out(static_cast<std::size_t>(bytes), '\0');
    for (char& c : out) {
        c = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
    return out;
}

}  // namespace

std::string le16(std::uint16_t v) { return little_endian(v, 2); }
std::string le32(std::uint32_t v) { return little_endian(v, 4); }
std::string le64(std::uint64_t v) { return little_endian(v, 8); }
// A double goes out as its IEEE bit pattern in eight little-endian bytes.
std::string f64(double v) { return le64(std::bit_cast<std::uint64_t>(v)); }

namespace detail {

void append_string(std::string& out, std::string_view text, const char* what) {
    // The prefix holds at most 65535, so longer text is refused; "abc" becomes 03 00 61 62 63,
    // with no terminator.
    if (text.size() > std::numeric_limits<std::uint16_t>::max())
        throw std::invalid_argument(std::string(what) + " is longer than 65535 bytes");
    out += le16(static_cast<std::uint16_t>(text.size()));
    out += text;
}

}  // namespace detail

}  // namespace vxgen

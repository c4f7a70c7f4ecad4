/*
 * Packs fields of given bit widths into bytes, least significant bit first: each field goes above
 * the bits already held, and every full byte is appended to the output string as soon as it forms.
 */
#include "tools/vxgen/bit_packer.h"

#include "tools/vxgen/vxgen.h"

#include <stdexcept>

namespace vxgen {

void bit_packer::put(unsigned width, std::uint64_t bits) {
    if (width > 64) throw std::invalid_argument("a field is at most 64 bits wide, not " + std::to_string(width));
    // With up to 7 bits held, only 57 more fit in the 64-bit holder; wider fields go in halves.
    if (width > 56) {
        put(32, bits & 0xFFFF'FFFFu);
        put(width - 32, bits >> 32);
        return;
    }
    // Bits above the width are dropped, so 0xF3 in 4 bits packs as 3.
    if (width < 64) bits &= (std::uint64_t{1} << width) - 1;
    held_ |= bits << pending_;
    pending_ += width;
    for (; pending_ >= 8; pending_ -= 8) {
        out_ += static_cast<char>(held_ & 0xFF);
        held_ >>= 8;
    }
}

std::string pack(const std::vector<std::pair<unsigned, std::uint64_t>>& fields) {
    std::string out;
    bit_packer packer(out);
    for (const auto& [width, bits] : fields) packer.put(width, bits);
    // Leftover bits short of a byte are refused instead of padded.
    if (packer.pending_bits() != 0) throw std::invalid_argument("packed fields must add up to whole bytes");
    return out;
}

}  // namespace vxgen

#pragma once
// Appends bit fields to a byte string in the reader's order: stream bit k is bit k % 8 of byte
// k / 8, and a field's bit 0 comes first.

#include <cstdint>
#include <string>

namespace vxgen {

class bit_packer {
public:
    explicit bit_packer(std::string& out) : out_(out) {}

    // Appends the low `width` bits of `bits` (width 0 to 64).
    void put(unsigned width, std::uint64_t bits);
    // Bits waiting for the rest of their byte.
    unsigned pending_bits() const { return pending_; }

private:
    std::string& out_;
    std::uint64_t held_ = 0;
    unsigned pending_ = 0;  // below 8 between calls
};

}  // namespace vxgen

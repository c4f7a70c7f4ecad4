#pragma once
// Bit-addressed copy. A bit address is byte address * 8 + bit index, bit 0 being the least
// significant bit of its byte, so a stream of bits is little-endian, least significant first.

#include <cstdint>

namespace vxfr {

using bit_ptr = std::int64_t;
using const_bit_ptr = std::int64_t;

inline bit_ptr to_bit_ptr(void* p) { return static_cast<bit_ptr>(reinterpret_cast<std::uintptr_t>(p)) * 8; }
inline const_bit_ptr to_bit_ptr(const void* p) {
    return static_cast<const_bit_ptr>(reinterpret_cast<std::uintptr_t>(p)) * 8;
}

// Copies n bits from src to dst and returns dst. The two ranges must not share a bit, though
// they may share a byte. Destination bits outside [dst, dst + n) keep their values, and no byte
// outside either range is read or written.
bit_ptr bit_memcpy(bit_ptr dst, const_bit_ptr src, unsigned long n);

}  // namespace vxfr

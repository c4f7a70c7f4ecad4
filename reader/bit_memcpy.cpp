#include "reader/bit_memcpy.h"

#include "reader/unaligned_load.h"

#include <bit>
#include <cstring>

namespace vxfr {

// Words are loaded and stored with memcpy and used as little-endian integers, which is the
// order of the bit stream.
static_assert(std::endian::native == std::endian::little, "bit_memcpy assumes a little-endian host");

namespace {

using byte = std::uint8_t;
using detail::load;

byte* byte_at(bit_ptr p) { return reinterpret_cast<byte*>(static_cast<std::uintptr_t>(p >> 3)); }
const byte* const_byte_at(const_bit_ptr p) {
    return reinterpret_cast<const byte*>(static_cast<std::uintptr_t>(p >> 3));
}
unsigned bit_offset(const_bit_ptr p) { return static_cast<unsigned>(p & 7); }

// The helpers below serve short copies, heads and tails, all narrower than 64 bits (whole bytes
// and 64-bit runs take memcpy or the word loop), which keeps every shift below 64. They are forced
// inline so that a short copy makes no call at all.
std::uint64_t low_mask(unsigned width) { return (std::uint64_t{1} << width) - 1; }

std::size_t bytes_spanned(unsigned offset, unsigned width) { return (offset + width + 7) / 8; }

template <class T>
void store(byte* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// n bytes (1 to 8) as a little-endian integer. Two fixed-size accesses that overlap in the middle
// stay inside the n bytes and cost far less than a memcpy of variable length.
[[gnu::always_inline]] inline std::uint64_t load_le(const byte* p, std::size_t n) {
    if (n == 8) return load<std::uint64_t>(p);
    if (n >= 4) return load<std::uint32_t>(p) | (std::uint64_t{load<std::uint32_t>(p + n - 4)} << (8 * (n - 4)));
    if (n >= 2) return load<std::uint16_t>(p) | (std::uint64_t{load<std::uint16_t>(p + n - 2)} << (8 * (n - 2)));
    return p[0];
}

[[gnu::always_inline]] inline void store_le(byte* p, std::size_t n, std::uint64_t v) {
    if (n == 8) {
        store(p, v);
    } else if (n >= 4) {
        store(p + n - 4, static_cast<std::uint32_t>(v >> (8 * (n - 4))));
        store(p, static_cast<std::uint32_t>(v));
    } else if (n >= 2) {
        store(p + n - 2, static_cast<std::uint16_t>(v >> (8 * (n - 2))));
        store(p, static_cast<std::uint16_t>(v));
    } else {
        p[0] = static_cast<byte>(v);
    }
}

// The `width` bits that start at bit `offset` of p (offset < 8, 0 < width < 64), reading only
// the bytes that hold them.
[[gnu::always_inline]] inline std::uint64_t load_bits(const byte* p, unsigned offset, unsigned width) {
    const std::size_t n = bytes_spanned(offset, width);
    std::uint64_t v;
    if (n <= 8) {
        v = load_le(p, n) >> offset;
    } else {
        // Nine bytes: offset is at least 1 here, so neither shift reaches 64.
        v = (load<std::uint64_t>(p) >> offset) | (std::uint64_t{p[8]} << (64 - offset));
    }
    return v & low_mask(width);
}

// Replaces `width` bits at bit `offset` of p by v (v < 2^width, 0 < width < 64, offset + width
// <= 64), reading and writing only the bytes that hold them; their other bits keep their values.
[[gnu::always_inline]] inline void store_bits(byte* p, unsigned offset, unsigned width, std::uint64_t v) {
    const std::size_t n = bytes_spanned(offset, width);
    const std::uint64_t old = load_le(p, n);
    store_le(p, n, (old & ~(low_mask(width) << offset)) | (v << offset));
}

// Copies of more than 57 bits: a head that brings dst to a byte boundary, then memcpy or 64 bits
// per step, then a tail. Out of line, so that short copies do not pay for its saved registers.
[[gnu::noinline]] void copy_long(bit_ptr dst, const_bit_ptr src, unsigned long n) {
    if (const unsigned d = bit_offset(dst); d != 0) {
        const unsigned head = 8 - d;
        store_bits(byte_at(dst), d, head, load_bits(const_byte_at(src), bit_offset(src), head));
        dst += head;
        src += head;
        n -= head;
    }

    byte* out = byte_at(dst);
    const byte* in = const_byte_at(src);
    const unsigned s = bit_offset(src);
    if (s == 0) {
        std::memcpy(out, in, n / 8);
        out += n / 8;
        in += n / 8;
        n %= 8;
    } else {
        // 64 source bits starting at bit s of `in` end in in[8]; with n >= 64 that byte still
        // belongs to the source range, so nothing past it is read.
        for (; n >= 64; n -= 64, in += 8, out += 8)
            store(out, (load<std::uint64_t>(in) >> s) | (std::uint64_t{in[8]} << (64 - s)));
    }
    if (n != 0) {
        const unsigned tail = static_cast<unsigned>(n);
        store_bits(out, 0, tail, load_bits(in, s, tail));
    }
}

}  // namespace

bit_ptr bit_memcpy(bit_ptr dst, const_bit_ptr src, unsigned long n) {
    // Up to 57 bits span at most 8 bytes at any offset: one load and one store, which is the path
    // of record fields.
    if (n > 57)
        copy_long(dst, src, n);
    else if (n != 0)
        store_bits(byte_at(dst), bit_offset(dst), static_cast<unsigned>(n),
                   load_bits(const_byte_at(src), bit_offset(src), static_cast<unsigned>(n)));
    return dst;
}

}  // namespace vxfr

#pragma once
// Bit-at-a-time helpers: the slow, obviously correct copy that the word-at-a-time code of the
// queues is compared against, and reproducible byte patterns to copy.

#include <cstddef>
#include <cstdint>
#include <random>

namespace vxfr::test {

inline bool bit_at(const std::uint8_t* p, std::uint64_t i) { return ((p[i / 8] >> (i % 8)) & 1u) != 0; }

inline void set_bit_at(std::uint8_t* p, std::uint64_t i, bool value) {
    const auto mask = static_cast<std::uint8_t>(1u << (i % 8));
    p[i / 8] = static_cast<std::uint8_t>(value ? p[i / 8] | mask : p[i / 8] & ~mask);
}

inline void copy_bits_one_by_one(std::uint8_t* dst, std::uint64_t dst_bit, const std::uint8_t* src,
                                 std::uint64_t src_bit, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) set_bit_at(dst, dst_bit + i, bit_at(src, src_bit + i));
}

inline void fill_random(std::uint8_t* p, std::size_t n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(gen());
}

}  // namespace vxfr::test

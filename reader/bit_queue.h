#pragma once
// FIFO of bits holding the record being decoded, so fields of any width can be taken off it.

#include "reader/bit_memcpy.h"

#include <cstdint>
#include <cstring>

namespace vxfr {

class BitQueue {
public:
    BitQueue() = default;
    static BitQueue with_capacity(std::uint64_t n);

    BitQueue(BitQueue&& other) noexcept;
    BitQueue& operator=(BitQueue&& other) noexcept;
    BitQueue(const BitQueue&) = delete;
    BitQueue& operator=(const BitQueue&) = delete;
    ~BitQueue();

    friend void swap(BitQueue& a, BitQueue& b) noexcept;

    // Compacts or grows the block as needed; throws std::bad_alloc for a size no block can hold.
    void put(const_bit_ptr src, std::uint64_t n);
    void get(bit_ptr dst, std::uint64_t n) {
        bit_memcpy(dst, read_, static_cast<unsigned long>(n));
        read_ += static_cast<std::int64_t>(n);
    }
    // The next n bits (n <= 64) as an integer, the first bit in bit 0: the decoder's path for one
    // field. Every block carries eight spare bytes, so one word load at the read position stays
    // inside the block whatever that position is.
    std::uint64_t get_bits(unsigned n) {
        if (n == 0) return 0;  // a queue that never held bits has no block to load from
        const auto* p = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(read_ >> 3));
        const auto offset = static_cast<unsigned>(read_ & 7);
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        v >>= offset;
        // The ninth byte holds bits of the field only when it reaches past the word.
        if (offset + n > 64) v |= std::uint64_t{p[8]} << (64 - offset);
        read_ += static_cast<std::int64_t>(n);
        return n < 64 ? v & ((std::uint64_t{1} << n) - 1) : v;
    }
    void unget(std::uint64_t n) { read_ -= static_cast<std::int64_t>(n); }
    std::uint64_t can_unget() const { return static_cast<std::uint64_t>(read_ - storage_); }
    std::uint64_t size() const { return static_cast<std::uint64_t>(write_ - read_); }
    std::uint64_t capacity() const { return static_cast<std::uint64_t>(limit_ - storage_); }
    bool empty() const { return read_ == write_; }
    void clear() { read_ = write_; }
    BitQueue clone() const;

private:
    void make_room(std::uint64_t n);

    bit_ptr read_ = 0;
    bit_ptr write_ = 0;
    bit_ptr storage_ = 0;
    bit_ptr limit_ = 0;
};

}  // namespace vxfr

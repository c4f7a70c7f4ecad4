#pragma once
// FIFO of bits holding the record being decoded, so fields of any width can be taken off it.

#include "bit_memcpy.h"

#include <cstdint>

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

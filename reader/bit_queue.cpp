#include "reader/bit_queue.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace vxfr {

namespace {

// Bit addresses are signed 64-bit: keeping a block below 2^62 bits leaves room for its end
// address, and a request past that (a corrupt length) fails instead of wrapping around.
constexpr std::uint64_t max_bits = std::uint64_t{1} << 62;
constexpr std::size_t spare_bytes = 8;

void* block_of(bit_ptr storage) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(storage >> 3)); }

bit_ptr allocate(std::uint64_t bits) {
    // The spare bytes serve get_bits' word load; they never hold bits of the queue.
    void* p = std::malloc(static_cast<std::size_t>(bits / 8 + (bits % 8 != 0)) + spare_bytes);
    if (!p) throw std::bad_alloc();
    return to_bit_ptr(p);
}

}  // namespace

BitQueue BitQueue::with_capacity(std::uint64_t n) {
    BitQueue q;
    if (n == 0) return q;
    if (n > max_bits) throw std::bad_alloc();
    q.storage_ = q.read_ = q.write_ = allocate(n);
    q.limit_ = q.storage_ + static_cast<bit_ptr>(n);
    return q;
}

BitQueue::BitQueue(BitQueue&& other) noexcept
    : read_(std::exchange(other.read_, 0)),
      write_(std::exchange(other.write_, 0)),
      storage_(std::exchange(other.storage_, 0)),
      limit_(std::exchange(other.limit_, 0)) {}

BitQueue& BitQueue::operator=(BitQueue&& other) noexcept {
    BitQueue taken(std::move(other));
    swap(*this, taken);
    return *this;
}

BitQueue::~BitQueue() { std::free(block_of(storage_)); }

void swap(BitQueue& a, BitQueue& b) noexcept {
    std::swap(a.read_, b.read_);
    std::swap(a.write_, b.write_);
    std::swap(a.storage_, b.storage_);
    std::swap(a.limit_, b.limit_);
}

void BitQueue::put(const_bit_ptr src, std::uint64_t n) {
    make_room(n);
    bit_memcpy(write_, src, static_cast<unsigned long>(n));
    write_ += static_cast<bit_ptr>(n);
}

void BitQueue::make_room(std::uint64_t n) {
    if (n <= static_cast<std::uint64_t>(limit_ - write_)) return;
    const std::uint64_t used = size();
    if (n > max_bits - used) throw std::bad_alloc();
    const std::uint64_t need = used + n;
    const std::uint64_t old_capacity = capacity();

    // Moving down is only safe when the bits in front of the read position are at least as many
    // as the bits moved, so that the two ranges share no bit.
    if (can_unget() >= used && need < old_capacity) {
        bit_memcpy(storage_, read_, static_cast<unsigned long>(used));
        read_ = storage_;
        write_ = storage_ + static_cast<bit_ptr>(used);
        return;
    }

    const std::uint64_t new_capacity = std::max(need, std::min(old_capacity * 2, max_bits));
    const bit_ptr block = allocate(new_capacity);
    bit_memcpy(block, read_, static_cast<unsigned long>(used));
    std::free(block_of(storage_));
    storage_ = read_ = block;
    write_ = block + static_cast<bit_ptr>(used);
    limit_ = block + static_cast<bit_ptr>(new_capacity);
}

BitQueue BitQueue::clone() const {
    BitQueue copy;
    copy.put(read_, size());
    return copy;
}

}  // namespace vxfr

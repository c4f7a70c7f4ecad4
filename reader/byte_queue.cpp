#include "reader/byte_queue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace vxfr {

namespace {

// Sizes come from chunk lengths in the file, so a corrupt length must fail here rather than
// wrap around and leave a block shorter than the bytes about to be written into it.
constexpr std::size_t max_bytes = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());

ByteQueue::byte* allocate(std::size_t n) {
    void* p = n <= max_bytes ? std::malloc(n) : nullptr;
    if (!p) throw std::bad_alloc();
    return static_cast<ByteQueue::byte*>(p);
}

}  // namespace

ByteQueue::ByteQueue(ByteQueue&& other) noexcept
    : read_(std::exchange(other.read_, nullptr)),
      write_(std::exchange(other.write_, nullptr)),
      limit_(std::exchange(other.limit_, nullptr)),
      storage_(std::exchange(other.storage_, nullptr)) {}

ByteQueue& ByteQueue::operator=(ByteQueue&& other) noexcept {
    ByteQueue taken(std::move(other));
    swap(*this, taken);
    return *this;
}

ByteQueue::~ByteQueue() { std::free(storage_); }

void swap(ByteQueue& a, ByteQueue& b) noexcept {
    std::swap(a.read_, b.read_);
    std::swap(a.write_, b.write_);
    std::swap(a.limit_, b.limit_);
    std::swap(a.storage_, b.storage_);
}

void ByteQueue::make_room(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - write_) >= n) return;
    const std::size_t used = size();
    if (n > max_bytes - used) throw std::bad_alloc();
    const std::size_t need = used + n;
    const std::size_t old_capacity = capacity();

    // Compact rather than grow while at least half of the block would stay free.
    if (need < old_capacity && need < old_capacity - need) {
        std::memmove(storage_, read_, used);
        read_ = storage_;
        write_ = storage_ + used;
        return;
    }

    const std::size_t new_capacity = std::max(need, std::min(old_capacity, max_bytes / 2) * 2);
    byte* block = allocate(new_capacity);
    if (used != 0) std::memcpy(block, read_, used);
    std::free(storage_);
    storage_ = read_ = block;
    write_ = block + used;
    limit_ = block + new_capacity;
}

void ByteQueue::put(const void* src, std::size_t n) {
    make_room(n);
    if (n != 0) std::memcpy(write_, src, n);
    write_ += n;
}

ByteQueue::byte* ByteQueue::will_put(std::size_t n) {
    make_room(n);
    byte* p = write_;
    write_ += n;
    return p;
}

ByteQueue::byte* ByteQueue::may_put(std::size_t n) {
    make_room(n);
    return write_;
}

}  // namespace vxfr

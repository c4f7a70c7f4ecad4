#pragma once
// FIFO of bytes that collects one channel's payload until whole records are present.

#include <cstddef>
#include <cstdint>

namespace vxfr {

class ByteQueue {
public:
    using byte = std::uint8_t;

    ByteQueue() = default;
    ByteQueue(ByteQueue&& other) noexcept;
    ByteQueue& operator=(ByteQueue&& other) noexcept;
    ByteQueue(const ByteQueue&) = delete;
    ByteQueue& operator=(const ByteQueue&) = delete;
    ~ByteQueue();

    friend void swap(ByteQueue& a, ByteQueue& b) noexcept;

    std::size_t size() const { return static_cast<std::size_t>(write_ - read_); }
    std::size_t capacity() const { return static_cast<std::size_t>(limit_ - storage_); }

    // Making room compacts the block or grows it (amortised doubling) and may move the bytes;
    // it throws std::bad_alloc for a size no block can hold.
    void put(const void* src, std::size_t n);
    byte* will_put(std::size_t n);
    // Room for n bytes at the write position; only what did_put() then commits is queued.
    byte* may_put(std::size_t n);
    void did_put(std::size_t n) { write_ += n; }

    // The next n bytes, in place: they stay valid until the next put.
    const byte* will_get(std::size_t n) {
        const byte* p = read_;
        read_ += n;
        return p;
    }

private:
    void make_room(std::size_t n);

    byte* read_ = nullptr;
    byte* write_ = nullptr;
    byte* limit_ = nullptr;
    byte* storage_ = nullptr;
};

}  // namespace vxfr

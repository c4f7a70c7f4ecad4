#pragma once
// FIFO of bytes that collects one channel's payload until whole records are present.

#include <cstddef>
#include <cstdint>

namespace vxfr {

class ByteQueue {
public:
    using byte = std::uint8_t;

    ByteQueue() = default;
    ByteQueue(byte* read, byte* write, byte* limit, byte* storage);
    static ByteQueue with_capacity(std::size_t n);

    ByteQueue(ByteQueue&& other) noexcept;
    ByteQueue& operator=(ByteQueue&& other) noexcept;
    ByteQueue(const ByteQueue&) = delete;
    ByteQueue& operator=(const ByteQueue&) = delete;
    ~ByteQueue();

    friend void swap(ByteQueue& a, ByteQueue& b) noexcept;

    std::size_t size() const { return static_cast<std::size_t>(write_ - read_); }
    std::size_t can_get() const { return size(); }
    std::size_t can_put() const { return static_cast<std::size_t>(limit_ - write_); }
    std::size_t can_unput() const { return size(); }
    std::size_t can_unget() const { return static_cast<std::size_t>(read_ - storage_); }
    std::size_t capacity() const { return static_cast<std::size_t>(limit_ - storage_); }

    // Making room compacts the block or grows it (amortised doubling) and may move the bytes;
    // it throws std::bad_alloc for a size no block can hold.
    void put(const void* src, std::size_t n);
    byte* will_put(std::size_t n);
    byte* may_put(std::size_t n);
    void did_put(std::size_t n) { write_ += n; }
    void unput(std::size_t n) { write_ -= n; }

    const byte* will_get(std::size_t n) {
        const byte* p = read_;
        read_ += n;
        return p;
    }
    void get(void* dst, std::size_t n);
    void unget(std::size_t n) { read_ -= n; }
    void discard(std::size_t n) { read_ += n; }
    void clear() { read_ = write_; }

    ByteQueue clone() const;
    void shrink_to_fit();

private:
    void make_room(std::size_t n);

    byte* read_ = nullptr;
    byte* write_ = nullptr;
    byte* limit_ = nullptr;
    byte* storage_ = nullptr;
};

}  // namespace vxfr

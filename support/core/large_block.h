#pragma once
// Storage for the blocks of megabytes that a conversion fills over and over. Fresh memory costs a
// page fault for each page on first write; on virtual machines that shadow the guest's page tables
// a fault takes about 10 us, so faulting in two 4 MiB blocks of 4 KiB pages took longer than
// decoding them, 25 ms of every conversion. A block of at least one huge page is aligned to huge
// pages and the system is asked to back it with them: a handful of faults instead of a thousand.

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <type_traits>

namespace vx {

struct large_block_deleter {
    void operator()(void* block) const noexcept;
};

template <class T>
using large_block = std::unique_ptr<T[], large_block_deleter>;

// Uninitialised room for `bytes`, at least 64-byte aligned; throws std::bad_alloc.
void* allocate_large_block(std::size_t bytes);

// Uninitialised room for `count` values of a type that needs no construction.
template <class T>
large_block<T> make_large_block(std::size_t count) {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    return large_block<T>(static_cast<T*>(allocate_large_block(count * sizeof(T))));
}

// Faults in the pages of a fresh block on a thread of its own, front to back, while the caller
// fills the block: the kernel's clearing of the pages then runs on the other core. Contents are
// never touched, so the caller may write anywhere in the block meanwhile. Where the system cannot
// fault pages in ahead, it does nothing.
class pages_ahead {
public:
    pages_ahead(void* block, std::size_t bytes);
    // Stops at the next slice of pages and waits for the thread.
    ~pages_ahead();
    pages_ahead(const pages_ahead&) = delete;
    pages_ahead& operator=(const pages_ahead&) = delete;

private:
    std::atomic<bool> stop_ = false;
    std::thread worker_;
};

// Copies `count` doubles past the caches: for a block that is filled once and read only later, so
// that its lines are neither read in before they are written nor pushed the caches' contents out.
void stream_copy(double* __restrict to, const double* __restrict from, std::size_t count);

}  // namespace vx

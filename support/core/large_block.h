#pragma once
// Storage for the blocks of megabytes that a conversion fills over and over. Fresh memory costs a
// page fault for each page on first write; on virtual machines that shadow the guest's page tables
// a fault takes about 10 us, so faulting in two 4 MiB blocks of 4 KiB pages took longer than
// decoding them, 25 ms of every conversion. A block of at least one huge page is aligned to huge
// pages and the system is asked to back it with them: a handful of faults instead of a thousand.

#include <cstddef>
#include <memory>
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

}  // namespace vx

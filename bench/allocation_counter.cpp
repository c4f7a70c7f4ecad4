/*
 * Interposes malloc, calloc and realloc: each call adds one to a process-wide atomic counter, then
 * forwards to glibc's own entry point, and allocation_count reads that counter.
 */
#include "bench/allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// glibc's own entry points, so the interposed functions below can forward to them.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
}

namespace {
std::atomic<std::uint64_t> allocations{0};
}

namespace vxbench {
// Relaxed loads and adds suffice because the counter is only a total that orders no other memory,
// so a benchmark takes the difference of two reads.
std::uint64_t allocation_count() { return allocations.load(std::memory_order_relaxed); }
}  // namespace vxbench

extern "C" {
void* malloc(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
}

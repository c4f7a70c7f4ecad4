#include "support/core/large_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vx {

namespace {

// The huge page of x86-64 and of arm64 with 4 KiB pages.
constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr std::size_t cache_line = 64;

std::size_t round_up(std::size_t n, std::size_t to) {
    if (n > std::numeric_limits<std::size_t>::max() - (to - 1)) throw std::bad_alloc();
    return (n + to - 1) / to * to;
}

}  // namespace

void large_block_deleter::operator()(void* block) const noexcept { std::free(block); }

void* allocate_large_block(std::size_t bytes) {
    const std::size_t alignment = bytes >= huge_page ? huge_page : cache_line;
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t size = round_up(std::max<std::size_t>(bytes, 1), alignment);
    void* block = std::aligned_alloc(alignment, size);
    if (block == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only advice: where huge pages are off or none are free, the block has small pages.
    if (alignment == huge_page) (void)madvise(block, size, MADV_HUGEPAGE);
#endif
    return block;
}

pages_ahead::pages_ahead(void* block, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) / page * page;
    // A block of a few huge pages is faulted in sooner than a thread starts.
    if (first + 2 * huge_page >= end) return;
    worker_ = std::thread([this, first, end] {
        // Slices small enough to stop soon after a fill that ends early.
        constexpr std::uintptr_t slice = std::uintptr_t{16} << 20;
        for (std::uintptr_t at = first; at < end && !stop_; at += slice) {
            if (madvise(reinterpret_cast<void*>(at), std::min(slice, end - at), MADV_POPULATE_WRITE) != 0) break;
        }
    });
#else
    (void)block;
    (void)bytes;
#endif
}

pages_ahead::~pages_ahead() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

void stream_copy(double* __restrict to, const double* __restrict from, std::size_t count) {
    std::size_t i = 0;
#ifdef __SSE2__
    // Streaming stores want 16-byte alignment.
    if (reinterpret_cast<std::uintptr_t>(to) % 16 != 0 && count > 0) {
        to[0] = from[0];
        i = 1;
    }
    for (; i + 2 <= count; i += 2) _mm_stream_pd(to + i, _mm_loadu_pd(from + i));
    // The streamed lines are seen by other threads, and the array's reader, in order.
    _mm_sfence();
#endif
    if (i < count) std::memcpy(to + i, from + i, (count - i) * sizeof(double));
}

}  // namespace vx

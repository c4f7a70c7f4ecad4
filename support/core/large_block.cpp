#include "support/core/large_block.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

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

}  // namespace vx

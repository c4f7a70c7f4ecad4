/*
 * Gives every value table its slice of one anonymous private mapping; allocate() drops any earlier
 * block first, and release() unmaps it, also on destruction.
 */
#include "reader/value_tables.h"

#include <sys/mman.h>

#include <limits>
#include <new>

namespace vxfr {

value_tables::~value_tables() { release(); }

void value_tables::allocate(std::size_t doubles_per_table) {
    release();
    // The largest count for which the byte total below still fits in size_t, so that an oversized
    // request throws instead of wrapping to a small mapping.
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max() / sizeof(ValueTable) / table_count;
    if (doubles_per_table > most) throw std::bad_alloc();
    const std::size_t bytes = doubles_per_table * sizeof(ValueTable) * table_count;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    block_ = block;
    block_bytes_ = bytes;
    for (std::size_t i = 0; i < table_count; ++i)
        pointers_[i] = static_cast<ValueTable*>(block) + i * doubles_per_table;
}

void value_tables::release() {
    if (block_ != nullptr) munmap(block_, block_bytes_);
    block_ = nullptr;
    pointers_ = {};
}

}  // namespace vxfr

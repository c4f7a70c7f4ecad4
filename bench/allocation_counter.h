#pragma once
// Counts heap allocations made through malloc/calloc/realloc and operator new in this process,
// so a benchmark can show that a hot loop allocates nothing.

#include <cstdint>

namespace vxbench {

std::uint64_t allocation_count();

}  // namespace vxbench

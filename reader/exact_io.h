#pragma once
// Whole-block stream reads and writes that raise code 2 or 3 instead of returning short counts.

#include <cstddef>
#include <cstdio>

namespace vxfr {

void read_exact(void* buffer, std::size_t item_size, std::size_t item_count, std::FILE* stream);
void write_exact(const void* buffer, std::size_t item_size, std::size_t item_count, std::FILE* stream);

}  // namespace vxfr

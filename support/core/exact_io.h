#pragma once
// Whole-block stream reads and writes that raise code 2 or 3 instead of returning short counts.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vxfr {

// Why a read of `stream` that got nothing got nothing: the end of the file (code 2) or a read
// error (code 3, with the system's reason when errno, cleared before the read, holds one).
[[noreturn]] void throw_read_failure(std::FILE* stream);

void read_exact(void* buffer, std::size_t item_size, std::size_t item_count, std::FILE* stream);
void write_exact(const void* buffer, std::size_t item_size, std::size_t item_count, std::FILE* stream);
// `size` bytes from `offset` of the descriptor's file, without moving its position.
void read_exact_at(int descriptor, void* buffer, std::size_t size, std::uint64_t offset);
void write_exact_at(int descriptor, const void* buffer, std::size_t size, std::uint64_t offset);

}  // namespace vxfr

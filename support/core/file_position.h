#pragma once
// 64-bit stream positioning that raises code 3 on failure.

#include <cstdint>
#include <cstdio>

namespace vxfr {

// Raises platform_exception code 3 "ftell failed".
std::uint64_t vx_ftell(std::FILE* stream);
// Raises platform_exception code 3 "fseek failed"; returns 0.
int vx_fseek(std::FILE* stream, std::int64_t offset, int origin);
// Whether the stream can go back to bytes it has read: a regular file or a block device can; a
// pipe, a FIFO, a socket or a terminal gives its bytes once. A stream without a descriptor lives
// in memory and seeks.
bool can_seek(std::FILE* stream);

}  // namespace vxfr

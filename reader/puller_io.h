#pragma once
// Field reads shared by the pullers of the fixed layouts: little-endian numbers and 16-bit
// length-prefixed strings, each counted in bytes_read.

#include "reader/byte_queue.h"
#include "reader/metrics.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace vxfr::detail {

// Reads exactly `size` bytes; whatever arrives counts in bytes_read, even bytes of a field that
// the end of the file cuts short, so that the count says where the file ended, also for an input
// that cannot be asked its size.
void read_counted(void* buffer, std::size_t size, std::FILE* input, std::uint64_t& bytes_read);
std::uint8_t read_u8(std::FILE* input, vx_metrics& metrics);
std::uint16_t read_u16(std::FILE* input, vx_metrics& metrics);
std::uint32_t read_u32(std::FILE* input, vx_metrics& metrics);
std::uint64_t read_u64(std::FILE* input, vx_metrics& metrics);
double read_f64(std::FILE* input, vx_metrics& metrics);
std::string read_string(std::FILE* input, vx_metrics& metrics);
// Reads and drops n bytes (streams need not be seekable).
void skip_bytes(std::FILE* input, std::uint64_t n, vx_metrics& metrics);
// Reads a payload of `length` bytes into the queue, adding what arrives to `bytes_read` as it
// arrives. A corrupt length does not reserve gigabytes up front: the queue grows only by what the
// file really delivers.
void read_payload(std::FILE* input, ByteQueue& queue, std::uint64_t length, std::uint64_t& bytes_read);
// The same for the payload at `offset` of the file open as `descriptor`, read by position: the
// stream on that file, its position and its buffer stay as they are.
void read_payload_at(int descriptor, std::uint64_t offset, ByteQueue& queue, std::uint64_t length);

}  // namespace vxfr::detail

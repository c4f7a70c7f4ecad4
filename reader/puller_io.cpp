/*
 * Reads a stream's fields as little-endian numbers, 16-bit length-prefixed strings, skipped spans
 * and payloads. It adds every byte that arrives to a byte count. Each read goes through
 * read_counted, which loops over fread until the size is met. Payloads move in 1 MiB pieces
 * straight into a channel's ByteQueue, either from the stream or by position from the file
 * descriptor.
 */
#include "reader/puller_io.h"

#include "support/core/error.h"
#include "support/core/exact_io.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

namespace vxfr::detail {

namespace {

template <typename T>
T read_le(std::FILE* input, vx_metrics& metrics) {
    std::array<unsigned char, sizeof(T)> bytes;
    read_counted(bytes.data(), bytes.size(), input, metrics.bytes_read);
    T value = 0;
    // The first byte is the least significant: bytes 0x34, 0x12 give 0x1234. Each byte is widened
    // to T before the shift.
    for (std::size_t i = 0; i < bytes.size(); ++i) value |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
    return value;
}

// With 1 MiB pieces, a payload's room in the queue grows only as its bytes actually arrive.
constexpr std::uint64_t payload_piece = std::uint64_t{1} << 20;

}  // namespace

void read_counted(void* buffer, std::size_t size, std::FILE* input, std::uint64_t& bytes_read) {
    auto* cursor = static_cast<unsigned char*>(buffer);
    // Cleared before the loop, so errno after these reads reflects only them.
    errno = 0;
    while (size > 0) {
        const std::size_t got = std::fread(cursor, 1, size, input);
        // A zero return, at end of file or on error, ends the read; bytes from earlier partial
        // reads stay counted.
        if (got == 0) throw_read_failure(input);
        bytes_read += got;
        cursor += got;
        size -= got;
    }
}

std::uint8_t read_u8(std::FILE* input, vx_metrics& metrics) { return read_le<std::uint8_t>(input, metrics); }
std::uint16_t read_u16(std::FILE* input, vx_metrics& metrics) { return read_le<std::uint16_t>(input, metrics); }
std::uint32_t read_u32(std::FILE* input, vx_metrics& metrics) { return read_le<std::uint32_t>(input, metrics); }
std::uint64_t read_u64(std::FILE* input, vx_metrics& metrics) { return read_le<std::uint64_t>(input, metrics); }

// The 64 bits are taken as the double's bit pattern, not converted as an integer.
double read_f64(std::FILE* input, vx_metrics& metrics) { return std::bit_cast<double>(read_u64(input, metrics)); }

std::string read_string(std::FILE* input, vx_metrics& metrics) {
    // The 16-bit prefix limits a string to 65535 bytes; a zero prefix gives an empty string.
    std::string text(read_u16(input, metrics), '\0');
    read_counted(text.data(), text.size(), input, metrics.bytes_read);
    return text;
}

void skip_bytes(std::FILE* input, std::uint64_t n, vx_metrics& metrics) {
    std::array<unsigned char, 4096> scratch;
    while (n > 0) {
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(n, scratch.size()));
        read_counted(scratch.data(), piece, input, metrics.bytes_read);
        n -= piece;
    }
}

void read_payload(std::FILE* input, ByteQueue& queue, std::uint64_t length, std::uint64_t& bytes_read) {
    for (std::uint64_t left = length; left > 0;) {
        const auto piece = static_cast<std::size_t>(std::min(left, payload_piece));
        // Room is asked for first, but did_put commits it only after the whole piece has been
        // read; a throw leaves the piece out of the queue.
        read_counted(queue.may_put(piece), piece, input, bytes_read);
        queue.did_put(piece);
        left -= piece;
    }
}

// Unlike read_payload, this counts no bytes_read.
void read_payload_at(int descriptor, std::uint64_t offset, ByteQueue& queue, std::uint64_t length) {
    for (std::uint64_t left = length; left > 0;) {
        const auto piece = static_cast<std::size_t>(std::min(left, payload_piece));
        // A piece joins the queue only whole, as with read_payload: a short file leaves the queue
        // exactly as the stream's reads would.
        read_exact_at(descriptor, queue.may_put(piece), piece, offset);
        queue.did_put(piece);
        offset += piece;
        left -= piece;
    }
}

}  // namespace vxfr::detail

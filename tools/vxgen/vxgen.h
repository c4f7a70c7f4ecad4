#pragma once
// Writes recordings of every version from a compact description, for tests, fuzz seeds,
// benchmarks and the sample files.
//
// Inputs the layout cannot hold (a string longer than 65535 bytes, a version-1 channel outside
// 1..8, a version-1 chunk longer than 65535 bytes, a version-2 channel outside -128..127, ...)
// raise std::invalid_argument rather than being cut silently; deliberate damage is asked for
// explicitly (magic, version, header_length, truncate_at, chunks for channels the header does
// not list, version-2 struct sizes).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vxgen {

// Version 2: the size a struct is written with. Smaller than the layout leaves out the fields
// beyond it, as older writers do (readers take them as 0 or empty); larger adds zeroed room.
struct struct_size {
    std::uint16_t data_words = 0;
    std::uint16_t pointers = 0;
};

struct channel {
    std::int64_t number = 0;  // version 1: 1..8 (sets mask bit number-1); version 2: -128..127;
                              // version 3/4: its index
    double constant = 0.0;    // stored by versions 1 and 2 only
    std::string processing_spec;
    std::optional<std::string> record_spec;  // version 2 only: this channel's own record spec
};

struct chunk {
    std::int64_t channel = 0;     // the channel number as the reader matches it (version 1: c + 1)
    std::string payload;          // raw record bytes; records may span chunks
    std::uint64_t offset = 0;     // versions 3/4: the chunk's offset field
    struct_size v2_struct{1, 1};  // version 2: the data struct (channel byte, payload pointer)
};

struct recording {
    char version = '3';        // '1', '2', '3' or '4'; any other byte is written as given,
                               // followed by the version-3 layout
    std::string magic = "VX";  // written as given, whatever its length
    std::uint8_t info_byte = 0;
    std::int64_t info_number = 0;  // versions 1 and 2 store its low 16 bits
    double time_step = 0.0;
    std::int64_t start_time = 0;
    double time_offset = 0.0;       // not stored by version 1
    std::string record_spec;        // shared by all channels (version 2: unless a channel has its own)
    std::vector<channel> channels;  // version 1 writes them in ascending number order
    std::string output_spec;
    std::string comment;
    std::vector<chunk> chunks;
    std::optional<std::uint16_t> header_length;  // versions 3/4: override the H field (the
                                                 // padding follows the written H)
    std::optional<std::size_t> truncate_at;      // cut the finished file to this many bytes
    struct_size v2_header_struct{4, 3};          // version 2: the header struct
    struct_size v2_channel_struct{2, 2};         // version 2: every element of the channel list
};

// The bytes of the recording.
std::string write(const recording& r);
// Writes the recording to a file; throws std::runtime_error on failure.
void write_file(const recording& r, const std::string& path);
// Size of everything up to the first data chunk (padding included).
std::size_t header_size(const recording& r);

// For writers that make their chunks on the fly: the bytes up to the first data chunk (the
// recording's own chunks and truncate_at are ignored), and one chunk appended in the layout of
// `version`. write(r) is header_bytes(r) followed by every chunk of r, then truncated.
std::string header_bytes(const recording& r);
void append_chunk(std::string& out, char version, const chunk& c);

// Packs fields LSB-first into bytes, as the reader takes them: each pair is (width in bits, raw
// bits). Stream bit k is bit k % 8 of byte k / 8, and a field's bit 0 comes first. Bits above a
// field's width are dropped, so a negative value given as its 64-bit two's complement packs as
// the two's complement of its width. Widths above 64 or a total width that is not a multiple
// of 8 raise std::invalid_argument.
std::string pack(const std::vector<std::pair<unsigned, std::uint64_t>>& fields);
// Little-endian bytes of integers and doubles, for payloads.
std::string le16(std::uint16_t v);
std::string le32(std::uint32_t v);
std::string le64(std::uint64_t v);
std::string f64(double v);

// Splits a payload into chunks of at most `chunk_size` bytes for one channel; each chunk's offset
// is its position in the payload. An empty payload gives no chunks; a chunk_size of 0 raises
// std::invalid_argument.
std::vector<chunk> split_into_chunks(std::int64_t channel, std::string_view payload, std::size_t chunk_size);

}  // namespace vxgen

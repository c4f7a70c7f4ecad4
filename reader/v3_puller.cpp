#include "reader/v3_puller.h"

#include "reader/deferred_payload.h"
#include "reader/puller_io.h"
#include "support/core/error.h"
#include "support/core/exact_io.h"

#include <algorithm>
#include <string>

namespace vxfr {

using namespace detail;

namespace {

constexpr std::uint64_t chunk_header_bytes = 16;
// Behind small chunks, chunk headers are read a window at a time, so that each costs no read of
// its own; behind large ones, only the header is read, not the window's worth of payload.
constexpr std::size_t census_window_bytes = std::size_t{1} << 16;
constexpr std::uint64_t small_chunk_bytes = census_window_bytes / 16;

// A chunk's payload is padded to a multiple of 8 bytes.
std::uint64_t padding_after(std::uint64_t length) { return (8 - length % 8) % 8; }

std::uint32_t le32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

void V3Puller::pull_header(Reader::Header& header) {
    vx_metrics& m = *metrics_;
    const std::uint16_t header_length = read_u16(input_, m);
    header.info_byte = read_u8(input_, m);
    header.info_number = static_cast<std::int64_t>(read_u64(input_, m));
    const std::uint8_t channel_count = read_u8(input_, m);
    // Channels are numbered by position, so past the last value table the header is refused
    // whatever else it says; reading up to 255 processing specs first would be for nothing.
    if (channel_count > table_count) {
        throw exception(error::unrecognised_format, "Unrecognised file format: channel " + std::to_string(table_count) +
                                                        " is outside 0-" + std::to_string(table_count - 1));
    }
    for (int number = 0; number < channel_count; ++number) header.channels.push_back(ChannelSpec{number, 0.0, {}, {}});

    header.start_time = static_cast<std::int64_t>(read_u64(input_, m));
    header.time_offset = read_f64(input_, m);
    header.time_step = read_f64(input_, m);

    const std::string record_spec = read_string(input_, m);
    for (ChannelSpec& channel : header.channels) channel.record_spec = record_spec;
    for (ChannelSpec& channel : header.channels) channel.processing_spec = read_string(input_, m);
    header.output_spec = read_string(input_, m);
    header.comment = read_string(input_, m);

    // Pads the header so that the first chunk starts on an 8-byte boundary of the file.
    skip_bytes(input_, static_cast<std::uint16_t>(3 - header_length) & 7u, m);
    first_chunk_ = m.bytes_read;
}

void V3Puller::pull_data(std::vector<Parsed>& parsed) {
    vx_metrics& m = *metrics_;
    chunk_ = {m.bytes_read, std::nullopt, std::nullopt};
    const std::uint32_t number = read_u32(input_, m);
    const std::uint32_t length = read_u32(input_, m);
    // The chunk's offset field: the payload follows its header, so nothing needs it.
    read_u64(input_, m);
    chunk_.end = m.bytes_read + length + padding_after(length);
    chunk_.channel = number;

    auto state = std::find_if(parsed.begin(), parsed.end(), [&](const Parsed& p) { return p.number == number; });
    if (state == parsed.end()) throw exception(error::unexpected_channel);

    if (!leave_in_file(*state, input_, length, m)) read_payload(input_, state->queue, length, m.bytes_read);
    skip_bytes(input_, padding_after(length), m);
    m.bytes_buffered += length;
}

// The data ends where pull_data() would fail: at a chunk for a channel the header does not list,
// or at a chunk whose payload or padding the file cuts short.
std::optional<std::vector<std::uint64_t>> V3Puller::payload_census(int descriptor, std::size_t channels) const {
    const std::uint64_t file_size = metrics_->file_size;
    std::vector<std::uint64_t> bytes(channels, 0);
    std::vector<unsigned char> window(census_window_bytes);
    std::uint64_t window_start = 0;
    std::uint64_t window_end = 0;
    std::uint64_t last_length = 0;
    for (std::uint64_t offset = first_chunk_; offset <= file_size && file_size - offset >= chunk_header_bytes;) {
        if (offset < window_start || offset + chunk_header_bytes > window_end) {
            const std::uint64_t wanted = last_length < small_chunk_bytes ? window.size() : chunk_header_bytes;
            const auto size = static_cast<std::size_t>(std::min(wanted, file_size - offset));
            try {
                read_exact_at(descriptor, window.data(), size, offset);
            } catch (const exception&) {
                return std::nullopt;
            }
            window_start = offset;
            window_end = offset + size;
        }
        const unsigned char* header = window.data() + (offset - window_start);
        const std::uint32_t number = le32(header);
        const std::uint64_t length = le32(header + 4);
        const std::uint64_t padded = length + padding_after(length);
        if (number >= channels || padded > file_size - offset - chunk_header_bytes) break;
        bytes[number] += length;
        last_length = length;
        offset += chunk_header_bytes + padded;
    }
    return bytes;
}

}  // namespace vxfr

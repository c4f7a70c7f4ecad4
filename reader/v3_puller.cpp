#include "reader/v3_puller.h"

#include "reader/error.h"
#include "reader/exact_io.h"
#include "reader/puller_io.h"

#include <algorithm>

namespace vxfr {

using namespace detail;

namespace {

// A corrupt length field must not make us reserve gigabytes up front: the queue grows only by
// what the file really delivers.
constexpr std::uint64_t payload_piece = std::uint64_t{1} << 20;

}  // namespace

void V3Puller::pull_header(Reader::Header& header) {
    vx_metrics& m = *metrics_;
    const std::uint16_t header_length = read_u16(input_, m);
    header.info_byte = read_u8(input_, m);
    header.info_number = static_cast<std::int64_t>(read_u64(input_, m));
    const std::uint8_t channel_count = read_u8(input_, m);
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
}

void V3Puller::pull_data(std::vector<Parsed>& parsed) {
    vx_metrics& m = *metrics_;
    const std::uint32_t number = read_u32(input_, m);
    const std::uint32_t length = read_u32(input_, m);
    const std::uint64_t offset = read_u64(input_, m);

    auto state = std::find_if(parsed.begin(), parsed.end(), [&](const Parsed& p) { return p.number == number; });
    if (state == parsed.end()) throw exception(error::unexpected_channel);
    state->chunk_offset = offset;
    state->chunk_end = offset + length;

    for (std::uint64_t left = length; left > 0;) {
        const auto piece = static_cast<std::size_t>(std::min(left, payload_piece));
        read_exact(state->queue.may_put(piece), 1, piece, input_);
        state->queue.did_put(piece);
        m.bytes_read += piece;
        left -= piece;
    }
    skip_bytes(input_, (8 - length % 8) % 8, m);
    m.bytes_buffered += length;
}

}  // namespace vxfr

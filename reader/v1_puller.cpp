/*
 * Reads the version-1 layout. pull_header skips two bytes and then reads a channel mask whose set
 * bits become channels in ascending order, followed by the fixed fields, one constant per channel,
 * one record spec shared by every channel, a processing spec per channel, the output spec and the
 * comment. pull_data reads one chunk, made of a channel byte, a 16-bit length and a payload. The
 * payload is either left in the file or queued for the first channel with that number.
 */
#include "reader/v1_puller.h"

#include "reader/deferred_payload.h"
#include "reader/puller_io.h"
#include "support/core/exact_io.h"

namespace vxfr {

using namespace detail;

void V1Puller::pull_header(Reader::Header& header) {
    vx_metrics& m = *metrics_;
    skip_bytes(input_, 2, m);
    const std::uint8_t mask = read_u8(input_, m);
    // Bit 0 is channel 1: the mask 0x05 gives channels 1 and 3, in that order for every
    // per-channel field below.
    for (int bit = 0; bit < 8; ++bit)
        if (mask & (1u << bit)) header.channels.push_back(ChannelSpec{bit + 1, 0.0, {}, {}});

    header.info_byte = read_u8(input_, m);
    header.info_number = static_cast<std::int16_t>(read_u16(input_, m));
    header.time_step = read_f64(input_, m);
    header.start_time = static_cast<std::int64_t>(read_u64(input_, m));
    header.time_offset = 0.0;
    for (ChannelSpec& channel : header.channels) channel.constant = read_f64(input_, m);

    const std::string record_spec = read_string(input_, m);
    for (ChannelSpec& channel : header.channels) channel.record_spec = record_spec;
    for (ChannelSpec& channel : header.channels) channel.processing_spec = read_string(input_, m);
    header.output_spec = read_string(input_, m);
    header.comment = read_string(input_, m);
}

void V1Puller::pull_data(std::vector<Parsed>& parsed) {
    vx_metrics& m = *metrics_;
    chunk_ = {m.bytes_read, std::nullopt, std::nullopt};
    // The byte counts channels from 0. The 8-bit sum maps 0 to 1 and wraps 255 to 0.
    const auto number = static_cast<std::uint8_t>(read_u8(input_, m) + 1);
    const std::uint16_t length = read_u16(input_, m);
    chunk_.end = m.bytes_read + length;
    chunk_.channel = number;

    for (Parsed& state : parsed) {
        if (state.number != number) continue;
        // When leave_in_file declines, the payload is copied into the channel's queue. Either way
        // it counts as buffered.
        if (!leave_in_file(state, input_, length, m)) {
            read_counted(state.queue.will_put(length), length, input_, m.bytes_read);
        }
        m.bytes_buffered += length;
        return;
    }
    // A chunk for no known channel: skip its payload so the next chunk is read from its start.
    skip_bytes(input_, length, m);
}

}  // namespace vxfr

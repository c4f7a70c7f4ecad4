#include "tools/vxgen/layout.h"

#include <limits>
#include <stdexcept>

namespace vxgen::detail {

namespace {

// The zero bytes that bring a chunk of `length` payload bytes to a multiple of 8.
std::size_t chunk_padding(std::size_t length) { return (8 - length % 8) % 8; }

}  // namespace

std::string v3_header(const recording& r) {
    // Readers number the channels by position; a number that disagrees would make the
    // recording's chunks land somewhere the fixture did not intend.
    if (r.channels.size() > std::numeric_limits<std::uint8_t>::max())
        throw std::invalid_argument("version-3/4 recordings hold at most 255 channels");
    for (std::size_t i = 0; i < r.channels.size(); ++i)
        if (r.channels[i].number != static_cast<std::int64_t>(i))
            throw std::invalid_argument("version-3/4 channel " + std::to_string(i) + " must have number " +
                                        std::to_string(i) + ", not " + std::to_string(r.channels[i].number));

    std::string body;
    body += static_cast<char>(r.info_byte);
    body += le64(static_cast<std::uint64_t>(r.info_number));
    body += static_cast<char>(r.channels.size());
    body += le64(static_cast<std::uint64_t>(r.start_time));
    body += f64(r.time_offset);
    body += f64(r.time_step);
    append_string(body, r.record_spec, "record spec");
    for (const channel& c : r.channels) append_string(body, c.processing_spec, "processing spec");
    append_string(body, r.output_spec, "output spec");
    append_string(body, r.comment, "comment");

    std::uint16_t length = 0;
    if (r.header_length) {
        length = *r.header_length;
    } else if (body.size() > std::numeric_limits<std::uint16_t>::max()) {
        throw std::invalid_argument("version-3/4 header is longer than its 16-bit length field can say");
    } else {
        length = static_cast<std::uint16_t>(body.size());
    }

    std::string out = r.magic;
    out += r.version;
    out += le16(length);
    out += body;
    // Readers skip (3 - H) mod 8 bytes whatever H says, so the padding follows the written H,
    // which keeps an overridden H consistent with what a reader will skip.
    out.append(static_cast<std::uint16_t>(3 - length) & 7u, '\0');
    return out;
}

void append_v3_chunk(std::string& out, const chunk& c) {
    if (c.channel < 0 || c.channel > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("version-3/4 chunk channel must fit 32 bits, not " + std::to_string(c.channel));
    if (c.payload.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("version-3/4 chunk payload is longer than 4 GiB");
    out += le32(static_cast<std::uint32_t>(c.channel));
    out += le32(static_cast<std::uint32_t>(c.payload.size()));
    out += le64(c.offset);
    out += c.payload;
    out.append(chunk_padding(c.payload.size()), '\0');
}

}  // namespace vxgen::detail

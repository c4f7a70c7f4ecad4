#include "tools/vxgen/layout.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

namespace vxgen::detail {

namespace {

// The mask can name each of the eight channels once, and the reader lists them by ascending
// bit, so that is the order every per-channel field is written in.
std::vector<const channel*> channels_by_number(const recording& r) {
    std::vector<const channel*> sorted;
    for (const channel& c : r.channels) {
        if (c.number < 1 || c.number > 8)
            throw std::invalid_argument("version-1 channel numbers must be 1 to 8, not " + std::to_string(c.number));
        sorted.push_back(&c);
    }
    std::sort(sorted.begin(), sorted.end(), [](const channel* a, const channel* b) { return a->number < b->number; });
    const auto duplicate = std::adjacent_find(
        sorted.begin(), sorted.end(), [](const channel* a, const channel* b) { return a->number == b->number; });
    if (duplicate != sorted.end())
        throw std::invalid_argument("version-1 channel " + std::to_string((*duplicate)->number) + " is listed twice");
    return sorted;
}

}  // namespace

std::string v1_header(const recording& r) {
    const std::vector<const channel*> channels = channels_by_number(r);
    std::uint8_t mask = 0;
    for (const channel* c : channels) mask = static_cast<std::uint8_t>(mask | (1u << (c->number - 1)));

    std::string out = r.magic;
    out += r.version;
    out += le16(0);  // unused by every reader
    out += static_cast<char>(mask);
    out += static_cast<char>(r.info_byte);
    out += le16(static_cast<std::uint16_t>(r.info_number));
    out += f64(r.time_step);
    out += le64(static_cast<std::uint64_t>(r.start_time));
    for (const channel* c : channels) out += f64(c->constant);
    append_string(out, r.record_spec, "record spec");
    for (const channel* c : channels) append_string(out, c->processing_spec, "processing spec");
    append_string(out, r.output_spec, "output spec");
    append_string(out, r.comment, "comment");
    return out;
}

void append_v1_chunk(std::string& out, const chunk& c) {
    // Channel 0 is allowed: it gives channel byte 255, which matches no channel.
    if (c.channel < 0 || c.channel > 256)
        throw std::invalid_argument("version-1 chunk channel must be 0 to 256, not " + std::to_string(c.channel));
    if (c.payload.size() > std::numeric_limits<std::uint16_t>::max())
        throw std::invalid_argument("version-1 chunk payload is longer than 65535 bytes");
    out += static_cast<char>((c.channel - 1) & 0xFF);
    out += le16(static_cast<std::uint16_t>(c.payload.size()));
    out += c.payload;
}

}  // namespace vxgen::detail

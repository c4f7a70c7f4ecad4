#pragma once
// Decoding state of one channel, and the layout of a value table.

#include "reader/byte_queue.h"
#include "reader/decode_plan.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace vxfr {

// Where chunks' payloads lie in the input file: `count` payloads of `length` bytes, the first at
// `offset` and each next one `stride` bytes after the one before. Chunks of one size at a regular
// distance, as a channel's chunks mostly are, take one run however many there are.
struct payload_run {
    std::uint64_t offset = 0;
    std::uint64_t count = 1;
    std::uint32_t length = 0;
    std::uint32_t stride = 0;  // set by the run's second payload
};

struct Parsed {
    std::int64_t number = 0;
    ByteQueue queue;
    std::uint64_t record_bytes = 0;
    // Runs of this channel's chunks left in the file until it needs them, oldest first; they come
    // after the bytes of `queue`. Only for a seekable input (see deferred_payload.h).
    std::deque<payload_run> deferred;
    bool may_defer = false;
    DecodePlan plan;  // compiled from the channel's specifications before its first record is decoded
};

// A value table is 5 + V doubles that start at zero: the five slots below, then the V values of
// the latest record decoded into it.
using ValueTable = double;

enum value_slot : std::size_t {
    slot_t = 0,
    slot_T = 1,
    slot_n = 2,
    slot_d = 3,
    slot_k = 4,
    slot_values = 5,
};

inline constexpr std::size_t table_count = 12;

// Channel numbers select the value tables; a number without one cannot be decoded.
inline constexpr bool has_value_table(std::int64_t number) {
    return number >= 0 && number < static_cast<std::int64_t>(table_count);
}
// Table 11 receives a copy of every decoded record; it is also channel 11's own table.
inline constexpr std::size_t common_table = 11;

}  // namespace vxfr

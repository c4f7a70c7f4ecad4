#pragma once
// Decoding state of one channel, and the layout of a value table.

#include "reader/byte_queue.h"
#include "reader/decode_plan.h"
#include "reader/processing_spec.h"
#include "reader/record_spec.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace vxfr {

// Where a chunk's payload lies in the input file.
struct payload_reference {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct Parsed {
    std::int64_t number = 0;
    ByteQueue queue;
    std::vector<Record> records;
    std::vector<std::vector<Operation>> operations;
    std::uint64_t record_bytes = 0;
    // Chunks of this channel left in the file until it needs them, oldest first; they come
    // after the bytes of `queue`. Only for a seekable input (see deferred_payload.h).
    std::deque<payload_reference> deferred;
    bool may_defer = false;
    DecodePlan plan;  // compiled from records and operations by header derivation
};

// A value table is one zero-filled heap block of 5 + V doubles: the five slots below, then the
// V values of the latest record decoded into it.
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

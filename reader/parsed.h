#pragma once
// Decoding state of one channel, and the layout of a value table.

#include "byte_queue.h"
#include "decode_plan.h"
#include "processing_spec.h"
#include "record_spec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxfr {

struct Parsed {
    std::int64_t number = 0;
    std::uint64_t chunk_offset = 0;
    ByteQueue queue;
    std::vector<Record> records;
    std::vector<std::vector<Operation>> operations;
    std::uint64_t record_bytes = 0;
    std::uint64_t chunk_end = 0;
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
// Table 11 receives a copy of every decoded record; it is also channel 11's own table.
inline constexpr std::size_t common_table = 11;

}  // namespace vxfr

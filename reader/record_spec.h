#pragma once
// Record specification: the bit layout of one record, for example "<u8,0xA5:s24".

#include "reader/number.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace vxfr {

struct Record {
    char type = 0;
    std::uint64_t width = 0;
    Number marker;  // marker.type is 0 for an ordinary field
    bool first_seen = false;
    std::int64_t first_value = 0;
};

// A field that gives a value: neither a marker nor padding.
inline bool is_value_field(const Record& field) { return field.marker.type == 0 && field.type != 'p'; }

// Empty when the text is unusable.
std::vector<Record> vx_parse_Record_list(std::string_view text);

// Hands the fields to `take` one by one, for a caller that keeps less than a Record per field: a
// specification of megabytes holds millions of them. Returns how many there are, 0 when the text
// is unusable (`take` may have seen some of its fields by then).
std::size_t scan_record_fields(std::string_view text, const std::function<void(const Record&)>& take);

}  // namespace vxfr

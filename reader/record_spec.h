#pragma once
// Record specification: the bit layout of one record, for example "<u8,0xA5:s24".

#include "reader/number.h"

#include <cstdint>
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

// Empty when the text is unusable.
std::vector<Record> vx_parse_Record_list(std::string_view text);

}  // namespace vxfr

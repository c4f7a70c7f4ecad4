#pragma once
// The fields of a record spec, as far as a writer needs them: type letter, width and marker.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vxgen {

struct field {
    char type = 'u';                      // b, f, p, s, u or z
    unsigned width = 0;                   // bits, at most 64
    std::optional<std::uint64_t> marker;  // a marker's value as 64 bits; packing keeps the low `width`
};

// Reads "<u8,0xA5:s24:z32:f32"-style text: fields joined by optional ':', integers with base
// detection, white space only at the end. Throws std::invalid_argument on text it cannot read.
std::vector<field> parse_record_layout(std::string_view spec);

// Bytes of one record; throws std::invalid_argument unless the widths add up to whole bytes.
std::size_t record_bytes(const std::vector<field>& fields);

// Fields that yield a value, i.e. neither markers nor padding.
std::size_t value_fields(const std::vector<field>& fields);

}  // namespace vxgen

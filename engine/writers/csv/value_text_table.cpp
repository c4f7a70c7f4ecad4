#include "engine/writers/csv/value_text_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace vxfr {

value_text_table::value_text_table(std::span<const double> values, const value_format& format) {
    if (fills_by_pattern(values)) {
        for (std::size_t k = 0; k < values.size(); ++k) set_text(slots_[k], values[k], format);
    } else {
        fill_hashed(values, format);
    }
}

// Only when every value leads back to its own pattern: duplicates, a NaN or an uneven spacing
// take the hashed layout.
bool value_text_table::fills_by_pattern(std::span<const double> values) {
    if (values.size() < 2 || !std::has_single_bit(values.size())) return false;
    origin_ = values[0];
    per_step_ = 1.0 / (values[1] - values[0]);
    mask_ = values.size() - 1;
    for (std::size_t k = 0; k < values.size(); ++k)
        if (!std::isfinite(values[k]) || pattern_of(values[k]) != k) return false;
    make_slots(values.size());
    direct_ = true;
    return true;
}

void value_text_table::fill_hashed(std::span<const double> values, const value_format& format) {
    // At most half full, so that a search ends after a slot or two; at least two slots, so that
    // the shift in hashed() stays below 64.
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(2, 2 * values.size()));
    make_slots(capacity);
    mask_ = capacity - 1;
    shift_ = 64 - std::countr_zero(capacity);
    for (const double value : values) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        std::uint64_t i = hashed(bits);
        while (slots_[i].size != empty && slots_[i].bits != bits) i = (i + 1) & mask_;
        // Operations may map several patterns to one value.
        if (slots_[i].size == empty) set_text(slots_[i], value, format);
    }
}

void value_text_table::make_slots(std::size_t count) {
    slots_ = vx::make_large_block<slot>(count);
    std::uninitialized_fill_n(slots_.get(), count, slot{0, empty, {}});
    slot_count_ = count;
}

// A value whose text cannot be made or does not fit leaves its slot empty: not found, formatted.
void value_text_table::set_text(slot& s, double value, const value_format& format) {
    std::string text;
    if (!format.append(text, value) || text.size() > longest) return;
    s.bits = std::bit_cast<std::uint64_t>(value);
    s.size = static_cast<std::uint8_t>(text.size());
    std::memcpy(s.text, text.data(), text.size());
}

}  // namespace vxfr

#include "engine/value_text_table.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vxfr {

value_text_table::value_text_table(std::span<const double> values, const value_format& format) {
    // At most half full, so that a search ends after a slot or two; at least two slots, so that
    // the shift in slot_of() stays below 64.
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(2, 2 * values.size()));
    slots_.resize(capacity);
    mask_ = capacity - 1;
    shift_ = 64 - std::countr_zero(capacity);

    std::string text;
    for (const double value : values) {
        text.clear();
        if (!format.append(text, value) || text.size() > longest) continue;
        const auto bits = std::bit_cast<std::uint64_t>(value);
        std::uint64_t i = slot_of(bits);
        while (slots_[i].size != empty && slots_[i].bits != bits) i = (i + 1) & mask_;
        if (slots_[i].size != empty) continue;  // operations map several raw values to one
        slots_[i].bits = bits;
        slots_[i].size = static_cast<std::uint8_t>(text.size());
        std::memcpy(slots_[i].text, text.data(), text.size());
    }
}

}  // namespace vxfr

#pragma once
// The text of every value a column can take, formatted once by the column's value_format, so that
// a row is written by copying. A column that shows one raw field of up to 16 bits through fixed
// operations takes at most 65,536 values. Values are found by their bits: a value the table does
// not hold, whatever the reason, is simply not found, and its text comes from the formatter.

#include "engine/value_format.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vxfr {

class value_text_table {
public:
    // The longest text a table holds: a value's text lies in its slot, so that a row costs one
    // cache line per value. Longer texts are left out.
    static constexpr std::size_t longest = 23;

    value_text_table(std::span<const double> values, const value_format& format);

    // The text of `value`, of which `size` bytes count and `longest` may be copied; null when the
    // table does not hold it.
    const char* find(double value, std::size_t& size) const {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        for (std::uint64_t i = slot_of(bits);; i = (i + 1) & mask_) {
            const slot& s = slots_[i];
            if (s.size == empty) return nullptr;
            if (s.bits == bits) {
                size = s.size;
                return s.text;
            }
        }
    }
    // Asks for the cache line `value` will be found in, so that the values of a row are fetched
    // at once rather than one after the other.
    void prefetch(double value) const { __builtin_prefetch(&slots_[slot_of(std::bit_cast<std::uint64_t>(value))]); }

    // Memory the table holds.
    std::size_t bytes() const { return slots_.size() * sizeof(slot); }

private:
    static constexpr std::uint8_t empty = 0xff;
    struct alignas(32) slot {
        std::uint64_t bits = 0;
        std::uint8_t size = empty;
        char text[longest] = {};
    };

    // Multiplicative hashing: neighbouring values differ in their low significand bits, which the
    // product carries into the top bits taken.
    std::uint64_t slot_of(std::uint64_t bits) const { return (bits * 0x9E3779B97F4A7C15u) >> shift_; }

    std::vector<slot> slots_;
    std::uint64_t mask_ = 0;
    int shift_ = 64;
};

}  // namespace vxfr

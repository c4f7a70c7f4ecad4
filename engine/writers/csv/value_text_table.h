#pragma once
// The text of every value a column can take, formatted once by the column's value_format, so that
// a row is written by copying. A column that shows one raw field of up to 16 bits through fixed
// operations takes at most 65,536 values. Values are found by their bits: a value the table does
// not hold, whatever the reason, is simply not found, and its text comes from the formatter.

#include "engine/text/value_format.h"
#include "support/core/large_block.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vxfr {

class value_text_table {
public:
    // The longest text a table holds: a value's text lies in its slot, so that a value costs one
    // cache line. Longer texts are left out.
    static constexpr std::size_t longest = 23;

    // values[k], for k from 0, is the value of bit pattern k of the field.
    value_text_table(std::span<const double> values, const value_format& format);

    // The text of `value`, of which `size` bytes count and `longest` may be copied; null when the
    // table does not hold it.
    const char* find(double value, std::size_t& size) const {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        if (direct_) {
            const slot& s = slots_[pattern_of(value)];
            if (s.bits != bits || s.size == empty) return nullptr;
            size = s.size;
            return s.text;
        }
        for (std::uint64_t i = hashed(bits);; i = (i + 1) & mask_) {
            const slot& s = slots_[i];
            if (s.size == empty) return nullptr;
            if (s.bits == bits) {
                size = s.size;
                return s.text;
            }
        }
    }
    // Changes every text in place, keeping its length, as a writer's spelling of numbers asks
    // (a decimal comma for the point).
    template <typename Rewrite>
    void rewrite_texts(Rewrite&& rewrite) {
        for (slot& s : std::span(slots_.get(), slot_count_))
            if (s.size != empty) rewrite(s.text, s.text + s.size);
    }

private:
    static constexpr std::uint8_t empty = 0xff;
    struct alignas(32) slot {
        std::uint64_t bits;
        std::uint8_t size;
        char text[longest];
    };

    // A field scaled by fixed operations gives values evenly spaced by bit pattern (the patterns of
    // a signed field wrapping round): the pattern is found from the value, without a search.
    std::uint64_t pattern_of(double value) const {
        const double steps = (value - origin_) * per_step_;
        // Outside the int64 range, or NaN, the conversion would be undefined.
        if (!(std::fabs(steps) < 0x1p62)) return 0;
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(steps < 0 ? steps - 0.5 : steps + 0.5)) & mask_;
    }
    // Multiplicative hashing, for any other values: neighbouring values differ in their low
    // significand bits, which the product carries into the top bits taken.
    std::uint64_t hashed(std::uint64_t bits) const { return (bits * 0x9E3779B97F4A7C15u) >> shift_; }

    bool fills_by_pattern(std::span<const double> values);
    void fill_hashed(std::span<const double> values, const value_format& format);
    static void set_text(slot& s, double value, const value_format& format);
    // `count` empty slots.
    void make_slots(std::size_t count);

    // In huge pages where the system has them: lookups land anywhere in a table of 2 MB, and with
    // small pages most would first walk the page tables.
    vx::large_block<slot> slots_;
    std::size_t slot_count_ = 0;
    bool direct_ = false;
    double origin_ = 0.0;
    double per_step_ = 0.0;
    std::uint64_t mask_ = 0;
    int shift_ = 64;
};

}  // namespace vxfr

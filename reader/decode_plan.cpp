#include "reader/decode_plan.h"

#include "reader/bit_memcpy.h"
#include "reader/number.h"
#include "reader/record_spec.h"
#include "reader/strided_fill.h"
#include "reader/unaligned_load.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <type_traits>

namespace vxfr {

namespace {

using byte = std::uint8_t;
using detail::load;

// The low `width` bits, width below 64.
std::uint64_t low_bits(unsigned width) { return (std::uint64_t{1} << width) - 1; }

// Takes only the bytes that hold the field, so it is safe at the very end of the readable bytes.
std::uint64_t exact_bits(const byte* record, std::uint64_t bit, std::uint32_t width) {
    std::uint64_t bits = 0;
    bit_memcpy(to_bit_ptr(&bits), to_bit_ptr(record) + static_cast<const_bit_ptr>(bit), width);
    return bits;
}

// A field that starts at bit `shift` (< 8) of p, from one word load: the ninth byte only holds
// bits of the field when the field reaches past the word.
std::uint64_t packed_bits(const byte* p, unsigned shift, unsigned width) {
    std::uint64_t v = load<std::uint64_t>(p) >> shift;
    if (shift + width > 64) v |= std::uint64_t{p[8]} << (64 - shift);
    return width < 64 ? v & low_bits(width) : v;
}

// Records whose field the word load of packed_bits can take without reading past `available`.
std::size_t word_loadable(std::uint64_t bit, std::uint32_t width, std::size_t count, std::size_t available,
                          std::uint64_t record_bytes) {
    const std::uint64_t end = bit / 8 + (bit % 8 + width > 64 ? 9 : 8);
    if (count == 0 || available < end) return 0;
    // Usually every record qualifies; the division is kept for the last records of the queue.
    if ((count - 1) * record_bytes <= available - end) return count;
    return static_cast<std::size_t>((available - end) / record_bytes + 1);
}

}  // namespace

DecodePlan::DecodePlan(std::string_view record_spec, operation_lists operations, std::uint64_t record_bytes,
                       paths which)
    : operations_(std::move(operations)), record_bytes_(record_bytes) {
    // Counted first, so that the steps take just their room: grown by doubling they would take up
    // to twice as much, and as much again while moving.
    std::size_t values = 0;
    std::size_t markers = 0;
    std::size_t bases = 0;
    scan_record_fields(record_spec, [&](const Record& field) {
        markers += field.marker.type != 0 ? 1 : 0;
        values += is_value_field(field) ? 1 : 0;
        bases += is_value_field(field) && field.type == 'z' ? 1 : 0;
    });
    steps_.reserve(values);
    markers_.reserve(markers);
    bases_.reserve(bases);

    std::uint64_t bit = 0;
    scan_record_fields(record_spec, [&](const Record& field) {
        const auto width = static_cast<std::uint8_t>(field.width);
        if (field.marker.type != 0) {
            // The field's own conversion is the marker's: "u" for "b" and "p", "s" for "z".
            marker_step marker{bit, field.marker.bits, width, field.type};
            if (which == paths::fast) marker.by_bits = has_marker_bits(marker);
            markers_.push_back(marker);
        } else if (is_value_field(field)) {
            field_step step;
            step.bit = bit;
            step.width = width;
            step.type = field.type;
            if (field.type == 'z') {
                step.base = static_cast<std::uint32_t>(bases_.size());
                bases_.emplace_back();
                step.from = source::zero_based;
            }
            if (which == paths::fast) {
                step.from = fast_source(field.type, bit, width);
                step.then = choose_arithmetic(operations_[steps_.size()]);
            }
            steps_.push_back(step);
        }
        bit += field.width;
    });
}

DecodePlan::source DecodePlan::fast_source(char type, std::uint64_t bit, std::uint32_t width) {
    using enum source;
    // by_width: the sources of whole-byte fields of 8, 16, 32 and 64 bits; otherwise: any other.
    const auto by_layout = [&](std::array<source, 4> by_width, source otherwise) {
        if (bit % 8 == 0 && width >= 8 && width <= 64 && std::has_single_bit(width))
            return by_width[static_cast<std::size_t>(std::countr_zero(width) - 3)];
        // A field without bits would need a shift by 64 to mask.
        return width == 0 ? exact : otherwise;
    };
    switch (type) {
    case 'u':
    case 'b': return by_layout({u8, u16, u32, u64}, packed_unsigned);
    case 's': return by_layout({s8, s16, s32, s64}, packed_signed);
    case 'f': return by_layout({exact, exact, f32, f64}, exact);
    case 'z': return width == 0 ? zero_based : packed_zero_based;
    default: return exact;
    }
}

DecodePlan::arithmetic DecodePlan::choose_arithmetic(std::span<const Operation> list) {
    // With a NaN on both sides the result's payload depends on the order of the operands, which
    // only the general path is sure to keep.
    if (std::any_of(list.begin(), list.end(), [](const Operation& o) { return std::isnan(o.operand); }))
        return arithmetic::list;
    if (list.empty()) return arithmetic::none;
    if (list.size() == 1) {
        switch (list[0].op) {
        case '+': return arithmetic::add;
        case '-': return arithmetic::subtract;
        case '*': return arithmetic::multiply;
        case '/': return arithmetic::divide;
        default: return arithmetic::list;
        }
    }
    if (list.size() == 2 && list[0].op == '*' && list[1].op == '+') return arithmetic::multiply_add;
    return arithmetic::list;
}

double DecodePlan::expected(const marker_step& marker) {
    return static_cast<double>(Number{marker.bits, marker.width, marker.type});
}

// Integers of up to 53 bits convert to distinct doubles, so at most one bit pattern of the field
// has the marker's value; the candidate, the marker's low bits whatever its sign, is checked by the
// conversion itself.
bool DecodePlan::has_marker_bits(const marker_step& marker) {
    const bool integer = marker.type == 'u' || marker.type == 'b' || marker.type == 's' || marker.type == 'z';
    const double value = expected(marker);
    if (!integer || marker.width == 0 || marker.width > 53 || std::trunc(value) != value ||
        !(std::fabs(value) < std::ldexp(1.0, static_cast<int>(marker.width))))
        return false;
    return static_cast<double>(Number{marker.bits & low_bits(marker.width), marker.width, marker.type}) == value;
}

std::vector<double> DecodePlan::field_values(std::size_t v) const {
    constexpr std::uint32_t widest = 16;
    const field_step& step = steps_[v];
    if (step.type == 'z' || step.width == 0 || step.width > widest) return {};
    const std::span<const Operation> list = operations_[v];
    std::vector<double> values(std::size_t{1} << step.width);
    for (std::uint64_t bits = 0; bits < values.size(); ++bits)
        values[bits] = apply_operations(static_cast<double>(Number{bits, step.width, step.type}), list);
    return values;
}

std::size_t DecodePlan::intact_records(const std::uint8_t* records, std::size_t count) const {
    // An empty queue may have no storage yet: no address to step from.
    if (count == 0) return 0;
    // The records before the first that fails any marker are those before the first that fails
    // each one.
    for (const marker_step& m : markers_) count = holding(m, records, count);
    return count;
}

std::size_t DecodePlan::holding(const marker_step& m, const std::uint8_t* records, std::size_t count) const {
    std::size_t i = 0;
    if (m.by_bits) {
        // The records' own bytes are all that may be read.
        const std::size_t words = word_loadable(m.bit, m.width, count, count * record_bytes_, record_bytes_);
        const byte* at = records + m.bit / 8;
        const auto shift = static_cast<unsigned>(m.bit % 8);
        const std::uint64_t bits = m.bits & low_bits(m.width);
        for (; i < words; ++i)
            if (packed_bits(at + i * record_bytes_, shift, m.width) != bits) return i;
    }
    const double value = expected(m);
    for (; i < count; ++i) {
        const Number number{exact_bits(records + i * record_bytes_, m.bit, m.width), m.width, m.type};
        if (static_cast<double>(number) != value) return i;
    }
    return count;
}

void DecodePlan::decode_record(const std::uint8_t* record, std::size_t available, double* values) {
    for (std::size_t v = 0; v < steps_.size(); ++v) take_values(v, record, 1, available, values + v, 1);
}

void DecodePlan::decode(const std::uint8_t* records, std::size_t count, std::size_t available,
                        const std::uint32_t* columns, double* rows, std::size_t width) {
    // Field by field rather than record by record: each field's paths are chosen once per call.
    for (std::size_t v = 0; v < steps_.size(); ++v) {
        const field_step& step = steps_[v];
        if (columns[v] != unshown) {
            take_values(v, records, count, available, rows + columns[v], width);
        } else if (step.type == 'z' && !bases_[step.base].seen) {
            // The first record sets the base even when nobody needs its values.
            double ignored;
            take_values(v, records, 1, available, &ignored, 1);
        }
    }
}

template <class Raw>
void DecodePlan::fill_values(arithmetic then, std::span<const Operation> list, std::size_t from, std::size_t to,
                             double* values, std::size_t stride, Raw raw) {
    const double a = list.empty() ? 0.0 : list[0].operand;
    const double b = list.size() < 2 ? 0.0 : list[1].operand;
    using detail::fill_strided;
    switch (then) {
    case arithmetic::none: fill_strided(from, to, values, stride, raw); break;
    case arithmetic::add: fill_strided(from, to, values, stride, [raw, a](std::size_t i) { return raw(i) + a; }); break;
    case arithmetic::subtract:
        fill_strided(from, to, values, stride, [raw, a](std::size_t i) { return raw(i) - a; });
        break;
    case arithmetic::multiply:
        fill_strided(from, to, values, stride, [raw, a](std::size_t i) { return raw(i) * a; });
        break;
    case arithmetic::divide:
        fill_strided(from, to, values, stride, [raw, a](std::size_t i) { return raw(i) / a; });
        break;
    case arithmetic::multiply_add:
        fill_strided(from, to, values, stride, [raw, a, b](std::size_t i) { return raw(i) * a + b; });
        break;
    case arithmetic::list:
        fill_strided(from, to, values, stride, [raw, list](std::size_t i) { return apply_operations(raw(i), list); });
        break;
    }
}

// Flattened, so that decoding one record, as the row-by-row path does, makes no call: only the
// loops over several records stay out of line.
[[gnu::flatten]] void DecodePlan::take_values(std::size_t v, const std::uint8_t* records, std::size_t count,
                                              std::size_t available, double* values, std::size_t stride) {
    const field_step& step = steps_[v];
    const std::span<const Operation> list = operations_[v];
    const std::uint64_t rb = record_bytes_;
    const byte* at = records + step.bit / 8;
    // Lambdas take copies: a reference to a local would keep it in memory for the loops' sake.
    const auto record = [at, rb](std::size_t i) { return at + i * rb; };
    const auto exact = [&step, records, rb](std::size_t i) {
        const Number number{exact_bits(records + i * rb, step.bit, step.width), static_cast<std::int32_t>(step.width),
                            step.type};
        return static_cast<double>(number);
    };
    // A field that fills whole bytes is the little-endian T stored there, widened to double.
    const auto whole_bytes_as = [&]<class T>(std::type_identity<T>) {
        fill_values(step.then, list, 0, count, values, stride,
                    [record](std::size_t i) { return static_cast<double>(load<T>(record(i))); });
    };
    const auto shift = static_cast<unsigned>(step.bit % 8);
    const unsigned width = step.width;
    // Moving the sign bit to the top and back extends it; C++20 defines the right shift.
    const unsigned unused = 64 - width;
    const auto packed_signed = [record, shift, width, unused](std::size_t i) {
        return static_cast<std::int64_t>(packed_bits(record(i), shift, width) << unused) >> unused;
    };
    // A "z" field counts from its value in the channel's first record.
    const auto from_base = [base = bases_.data() + step.base](std::int64_t x) {
        if (!base->seen) {
            base->value = x;
            base->seen = true;
        }
        // Unsigned subtraction: the difference of two 64-bit values may wrap, never overflow.
        const Number number{static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(base->value), 64, 'z'};
        return static_cast<double>(number);
    };
    const auto exact_from_base = [&step, records, rb, width, from_base](std::size_t i) {
        return from_base(fix_sign(static_cast<std::int64_t>(exact_bits(records + i * rb, step.bit, width)),
                                  static_cast<std::int32_t>(width)));
    };
    switch (step.from) {
    case source::u8: whole_bytes_as(std::type_identity<std::uint8_t>{}); break;
    case source::s8: whole_bytes_as(std::type_identity<std::int8_t>{}); break;
    case source::u16: whole_bytes_as(std::type_identity<std::uint16_t>{}); break;
    case source::s16: whole_bytes_as(std::type_identity<std::int16_t>{}); break;
    case source::u32: whole_bytes_as(std::type_identity<std::uint32_t>{}); break;
    case source::s32: whole_bytes_as(std::type_identity<std::int32_t>{}); break;
    case source::u64: whole_bytes_as(std::type_identity<std::uint64_t>{}); break;
    case source::s64: whole_bytes_as(std::type_identity<std::int64_t>{}); break;
    case source::f32: whole_bytes_as(std::type_identity<float>{}); break;
    case source::f64: whole_bytes_as(std::type_identity<double>{}); break;
    case source::packed_unsigned: {
        const std::size_t words = word_loadable(step.bit, width, count, available, rb);
        fill_values(step.then, list, 0, words, values, stride, [record, shift, width](std::size_t i) {
            return static_cast<double>(packed_bits(record(i), shift, width));
        });
        if (words < count) fill_values(step.then, list, words, count, values, stride, exact);
        break;
    }
    case source::packed_signed: {
        const std::size_t words = word_loadable(step.bit, width, count, available, rb);
        fill_values(step.then, list, 0, words, values, stride,
                    [packed_signed](std::size_t i) { return static_cast<double>(packed_signed(i)); });
        if (words < count) fill_values(step.then, list, words, count, values, stride, exact);
        break;
    }
    case source::exact: fill_values(step.then, list, 0, count, values, stride, exact); break;
    case source::zero_based: fill_values(step.then, list, 0, count, values, stride, exact_from_base); break;
    case source::packed_zero_based: {
        const std::size_t words = word_loadable(step.bit, width, count, available, rb);
        fill_values(step.then, list, 0, words, values, stride,
                    [packed_signed, from_base](std::size_t i) { return from_base(packed_signed(i)); });
        if (words < count) fill_values(step.then, list, words, count, values, stride, exact_from_base);
        break;
    }
    }
}

}  // namespace vxfr

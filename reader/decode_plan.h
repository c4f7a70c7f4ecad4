#pragma once
// The decoding plan of one channel, compiled once from its record and processing specifications:
// where each field lies in a record, how its bits become a double and which operations follow.
// Byte-aligned 8/16/32/64-bit fields, packed integer and "z" fields, integer markers of up to 53
// bits and the common operation lists (none, one arithmetic step, a multiply then an add) take
// fast paths; every other field goes the general way (bit copy, Number conversion, the whole
// operation list), which is exact for all.

#include "reader/processing_spec.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vxfr {

class DecodePlan {
public:
    // general_only builds the plan without its fast paths: the reference the fast paths must match.
    enum class paths { fast, general_only };

    DecodePlan() = default;
    // The record specification must be one that header derivation accepted: usable, no field
    // wider than 64 bits, no more value fields than `operations` has lists.
    DecodePlan(std::string_view record_spec, operation_lists operations, std::uint64_t record_bytes, paths which);

    // How many of the `count` records at `records` (one after another) come before the first
    // whose markers do not hold their values.
    std::size_t intact_records(const std::uint8_t* records, std::size_t count) const;

    // Decodes one record into values[v], v counting the value fields. `available` is the number
    // of readable bytes from `record` on: a field whose word load would reach past them takes the
    // exact bit copy instead.
    void decode_record(const std::uint8_t* record, std::size_t available, double* values);
    // A column for values that are not needed.
    static constexpr std::uint32_t unshown = ~std::uint32_t{0};
    // Decodes `count` records, one after another from `records`, field by field into rows of
    // `width` values: value field v of record i goes to rows[i * width + columns[v]]. One index
    // per value field, not a pointer and stride, as a record may have millions of them.
    // `available` as for decode_record.
    void decode(const std::uint8_t* records, std::size_t count, std::size_t available, const std::uint32_t* columns,
                double* rows, std::size_t width);

    std::size_t value_count() const { return steps_.size(); }

    // Every value that value field v can take, one per bit pattern of the field, decoded the exact
    // way, when it is a fixed function of at most 16 bits: empty for a wider field and for a "z"
    // field, whose values count from the channel's first record.
    std::vector<double> field_values(std::size_t v) const;

private:
    enum class source : std::uint8_t {
        u8,
        s8,
        u16,
        s16,
        u32,
        s32,
        u64,
        s64,
        f32,
        f64,
        packed_unsigned,    // a u/b field at any bit position, up to 64 bits
        packed_signed,      // an s field at any bit position, up to 64 bits
        exact,              // bit copy and Number conversion: any field
        zero_based,         // a "z" field, relative to the channel's first record: any field
        packed_zero_based,  // the same for a "z" field of 1 to 64 bits, from one word load
    };
    enum class arithmetic : std::uint8_t { none, add, subtract, multiply, divide, multiply_add, list };

    // A specification of megabytes holds millions of fields: the steps are kept small. Value
    // field v takes list v of the operations; the operands of the fast arithmetic are its first two.
    struct field_step {
        std::uint64_t bit = 0;   // position of the field's first bit in the record
        std::uint32_t base = 0;  // "z" fields: index into bases_
        std::uint8_t width = 0;
        char type = 0;
        source from = source::exact;
        arithmetic then = arithmetic::list;
    };
    struct marker_step {
        std::uint64_t bit = 0;
        std::uint64_t bits = 0;  // the marker's value as the field's bits would read
        std::uint8_t width = 0;
        char type = 0;
        bool by_bits = false;  // the marker holds exactly when the field's low `width` bits are `bits`
    };
    // A "z" field counts from its value in the channel's first record.
    struct zero_base {
        bool seen = false;
        std::int64_t value = 0;
    };

    static source fast_source(char type, std::uint64_t bit, std::uint32_t width);
    static arithmetic choose_arithmetic(std::span<const Operation> list);
    static double expected(const marker_step& marker);
    static bool has_marker_bits(const marker_step& marker);
    // How many of the `count` records at `records` come before the first that fails the marker.
    std::size_t holding(const marker_step& marker, const std::uint8_t* records, std::size_t count) const;
    void take_values(std::size_t v, const std::uint8_t* records, std::size_t count, std::size_t available,
                     double* values, std::size_t stride);
    // Writes values[i * stride] = the operations applied to raw(i), for i in [from, to).
    template <class Raw>
    static void fill_values(arithmetic then, std::span<const Operation> list, std::size_t from, std::size_t to,
                            double* values, std::size_t stride, Raw raw);

    std::vector<field_step> steps_;
    std::vector<marker_step> markers_;
    std::vector<zero_base> bases_;
    operation_lists operations_;
    std::uint64_t record_bytes_ = 0;
};

}  // namespace vxfr

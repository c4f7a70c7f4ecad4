/*
 * Runs vx_parse_Record_list over a table of record spec texts and compares the fields it yields
 * with the expected list, where an empty list stands for a refused text. Each parsed Record is
 * reduced to a field of its type, its width and its marker's type, bits and width, so one equality
 * check covers all of them. Every text is parsed through each view that unterminated_text offers,
 * and every view must give the same fields. Each field must also come out with first_seen cleared.
 */
#include "reader/record_spec.h"

#include "tests/reader/parser_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace vxfr {
namespace {

using test::unterminated_text;

// field mirrors the parts of a parsed Record under test. Its printer shows the marker in hex, so a
// failed comparison reads as the spec text does.
struct field {
    char type;
    std::uint64_t width;
    char marker_type = 0;
    std::uint64_t marker_bits = 0;
    std::int32_t marker_width = 0;

    friend bool operator==(const field&, const field&) = default;
    friend std::ostream& operator<<(std::ostream& out, const field& f) {
        out << f.type << f.width;
        if (f.marker_type != 0)
            out << " marker " << f.marker_type << f.marker_width << " 0x" << std::hex << f.marker_bits << std::dec;
        return out;
    }
};

struct record_case {
    std::string_view text;
    std::vector<field> expected;  // empty: unusable
};

// Negative numbers wrap round as unsigned values: the marker -1 on u8 is stored as all ones, and
// the width -8 becomes max_u64 - 7.
constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();

// clang-format off
const record_case record_cases[] = {
    {"<u8", {{'u', 8}}},
    {"<u8:s16:p8", {{'u', 8}, {'s', 16}, {'p', 8}}},
    {"<u8u8", {{'u', 8}, {'u', 8}}},
    {"<b4:f32:f64:z12", {{'b', 4}, {'f', 32}, {'f', 64}, {'z', 12}}},
    {"u8", {}},
    {"<", {}},
    {"", {}},
    {"< ", {}},
    {"<u8 ", {{'u', 8}}},
    {"<u8\t\r\n\v\f", {{'u', 8}}},
    {"<u8\xA0", {}},
    {"< u8", {}},
    {"<u8 :s8", {}},
    {"<u8:", {{'u', 8}}},
    {"<u8::u8", {}},
    {"<u", {}},
    {"<x8", {}},
    {"<U8", {}},
    {"<u8,0xA5:s24", {{'u', 8, 'u', 165, 8}, {'s', 24}}},
    {"<f64,1.5", {{'f', 64, 'f', std::bit_cast<std::uint64_t>(1.5), 64}}},
    {"<f64,-inf:u8", {{'f', 64, 'f', std::bit_cast<std::uint64_t>(-std::numeric_limits<double>::infinity()), 64}, {'u', 8}}},
    {"<f64,", {{'f', 64, 'f', 0, 64}}},
    {"<f32,1.5", {}},
    {"<f32,", {}},
    {"<u8,", {{'u', 8, 'u', 0, 8}}},
    {"<u8,:s8", {{'u', 8, 'u', 0, 8}, {'s', 8}}},
    {"<u8,5x", {}},
    {"<b4,7:p4,0x3", {{'b', 4, 'u', 7, 4}, {'p', 4, 'u', 3, 4}}},
    {"<u8,-1", {{'u', 8, 'u', max_u64, 8}}},
    {"<s8,-1", {{'s', 8, 's', max_u64, 8}}},
    {"<z12,-0x10", {{'z', 12, 's', static_cast<std::uint64_t>(-16), 12}}},
    {"<s8,99999999999999999999", {{'s', 8, 's', 0x7FFFFFFFFFFFFFFF, 8}}},
    {"<s8, 0x7F ", {{'s', 8, 's', 127, 8}}},
    {"<u010", {{'u', 8}}},
    {"<u0x10", {{'u', 16}}},
    {"<u08", {}},
    {"<u 8", {{'u', 8}}},
    {"<u+8", {{'u', 8}}},
    {"<u-8", {{'u', max_u64 - 7}}},
    {"<u99999999999999999999", {{'u', max_u64}}},
    {"<u4294967304,1", {{'u', 4294967304, 'u', 1, 8}}},  // the marker width keeps the low 32 bits
};
// clang-format on

TEST(RecordSpec, ParsesFieldsAndMarkers) {
    for (const record_case& c : record_cases) {
        SCOPED_TRACE(std::string("text \"") + std::string(c.text) + "\"");
        const unterminated_text input(c.text);
        // The fields must be the same for every view of the text, whatever memory follows the
        // view.
        for (const std::string_view view : input.views()) {
            std::vector<field> actual;
            for (const Record& r : vx_parse_Record_list(view)) {
                // The marker's width is copied into a 32-bit field and keeps only the low bits.
                // The width 4294967304 is 2^32 + 8, so its marker width is 8.
                actual.push_back({r.type, r.width, r.marker.type, r.marker.bits, r.marker.width});
                // A freshly parsed field has not yet seen a record.
                EXPECT_FALSE(r.first_seen);
            }
            EXPECT_EQ(actual, c.expected);
        }
    }
}

}  // namespace
}  // namespace vxfr

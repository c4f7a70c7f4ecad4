#include "engine/writers/parquet/thrift_compact.h"
#include "engine/writers/parquet/parquet_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace vxfr {
namespace {

using kind = thrift_compact::type;

struct encoding_case {
    const char* what;
    std::function<void(thrift_compact&)> write;
    std::string bytes;
};

// Expected bytes worked out by hand from the compact protocol's rules: a field header holds the
// id's delta (1 to 15) in its high nibble and the type in its low one, else the type alone
// followed by the id as a zigzag varint; integers are zigzag varints; a struct ends in a 0 byte.
TEST(ThriftCompact, WritesTheBytesOfTheCompactProtocol) {
    const encoding_case cases[] = {
        {"i32 zero", [](thrift_compact& t) { t.field_i32(1, 0); }, std::string("\x15\x00", 2)},
        {"i32 minus one is zigzag 1", [](thrift_compact& t) { t.field_i32(1, -1); }, "\x15\x01"},
        {"i32 300 takes two bytes", [](thrift_compact& t) { t.field_i32(2, 300); }, "\x25\xD8\x04"},
        {"i32 largest", [](thrift_compact& t) { t.field_i32(1, std::numeric_limits<std::int32_t>::max()); },
         "\x15\xFE\xFF\xFF\xFF\x0F"},
        {"i64 smallest", [](thrift_compact& t) { t.field_i64(1, std::numeric_limits<std::int64_t>::min()); },
         "\x16\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"},
        {"delta 15 still fits the header", [](thrift_compact& t) { t.field_i32(15, 1); }, "\xF5\x02"},
        {"delta 16 needs the long form", [](thrift_compact& t) { t.field_i32(16, 1); }, "\x05\x20\x02"},
        {"a smaller id needs the long form",
         [](thrift_compact& t) {
             t.field_i32(5, 1);
             t.field_i32(3, 1);
         },
         "\x55\x02\x05\x06\x02"},
        {"booleans are their headers",
         [](thrift_compact& t) {
             t.field_bool(1, true);
             t.field_bool(2, false);
         },
         "\x11\x12"},
        {"binary: length, then bytes", [](thrift_compact& t) { t.field_binary(4, "ab"); },
         "\x48\x02"
         "ab"},
        {"empty binary", [](thrift_compact& t) { t.field_binary(1, ""); }, std::string("\x18\x00", 2)},
        {"a nested struct counts its ids afresh, and the outer ones go on after it",
         [](thrift_compact& t) {
             t.field_i32(1, 1);
             t.begin_struct(3);
             t.field_i32(1, 2);
             t.end_struct();
             t.field_i32(4, 3);
             t.end_struct();
         },
         std::string("\x15\x02\x2C\x15\x04\x00\x15\x06\x00", 9)},
        {"an empty struct",
         [](thrift_compact& t) {
             t.begin_struct(1);
             t.end_struct();
         },
         std::string("\x1C\x00", 2)},
        {"a short list: size and type in one byte",
         [](thrift_compact& t) {
             t.begin_list(2, kind::i32, 3);
             t.element_i32(1);
             t.element_i32(-1);
             t.element_i32(0);
         },
         std::string("\x29\x35\x02\x01\x00", 5)},
        {"a list of 15 gives its size on its own",
         [](thrift_compact& t) {
             t.begin_list(1, kind::binary, 15);
             for (int i = 0; i < 15; ++i) t.element_binary("x");
         },
         [] {
             std::string bytes = "\x19\xF8\x0F";
             for (int i = 0; i < 15; ++i) bytes += "\x01x";
             return bytes;
         }()},
        {"a list of structs",
         [](thrift_compact& t) {
             t.begin_list(1, kind::structure, 2);
             t.begin_element_struct();
             t.field_i32(2, 1);
             t.end_struct();
             t.begin_element_struct();
             t.end_struct();
             t.field_i32(2, 1);
         },
         std::string("\x19\x2C\x25\x02\x00\x00\x15\x02", 8)},
    };
    for (const encoding_case& c : cases) {
        thrift_compact out;
        c.write(out);
        EXPECT_EQ(out.bytes(), c.bytes) << c.what;
    }
}

TEST(ParquetPageHeader, NeverLongerThanItsBound) {
    // Every number at its longest: the bound is exact.
    EXPECT_EQ(parquet::data_page_header(std::numeric_limits<std::int32_t>::max() / 8,
                                        std::numeric_limits<std::int32_t>::max())
                  .size(),
              parquet::page_header_bound);
    // The largest page a row group makes.
    EXPECT_LE(parquet::data_page_header(parquet::group_bytes / 8, parquet::group_bytes).size(),
              parquet::page_header_bound);
    // type 0, 80 bytes uncompressed, 20 stored, then the data page header: 10 values, PLAIN, RLE, RLE.
    EXPECT_EQ(parquet::data_page_header(10, 20),
              std::string("\x15\x00\x15\xA0\x01\x15\x28\x2C\x15\x14\x15\x00\x15\x06\x15\x06\x00\x00", 18));
}

}  // namespace
}  // namespace vxfr

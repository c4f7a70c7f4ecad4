// Decoding records into values and assembling rows in both row modes.

#include "reader/driver_progress.h"
#include "reader/reader_pull.h"
#include "support/core/error.h"
#include "tests/reader/reader_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace vxfr::testing {
namespace {

using rows_t = std::vector<std::vector<double>>;

vxgen::recording one_channel(const std::string& record_spec, const std::string& processing,
                             const std::string& output_spec, const std::string& payload) {
    vxgen::recording r;
    r.version = '3';
    r.time_step = 0.001;
    r.record_spec = record_spec;
    r.channels = {vxgen::channel{0, 0, processing, std::nullopt}};
    r.output_spec = output_spec;
    r.chunks = vxgen::split_into_chunks(0, payload, 5);
    return r;
}

// Each row checks one field type or processing step against a single decoded value. Signed fields
// sign-extend: 0xFFFE as s16 is -2, and 0x8 as s4 is -8, while the p4 padding after it adds no
// value. The 64-bit rows reach the ends of their ranges, converted to double.
TEST(RecordAssemblyTest, FieldTypesAndOperations) {
    struct row {
        const char* record_spec;
        const char* processing;
        std::string payload;
        std::vector<double> values;  // ch0[0], one row
    };
    // Processing steps apply left to right. For example, +1*2-3/4 on 5 gives ((5+1)*2-3)/4 = 2.25,
    // and &6 on 13 gives 4. On -3, /2 gives -1.5, which c0 takes up to -1 and f0 takes down to -2.
    // On 49, s0 gives 7. The marker row's 0xA5 byte must match for the s24 field 0xFFFFFF to be
    // read, as -1.
    const row rows[] = {
        {"<u16", "*0.5", vxgen::pack({{16, 1001}}), {500.5}},
        {"<s16", "", vxgen::pack({{16, 0xFFFE}}), {-2}},
        {"<s4:p4", "", vxgen::pack({{4, 0x8}, {4, 0xF}}), {-8}},
        {"<b8", "", vxgen::pack({{8, 200}}), {200}},
        {"<u64", "", vxgen::pack({{64, ~0ull}}), {18446744073709551615.0}},
        {"<s64", "", vxgen::pack({{64, 1ull << 63}}), {-9223372036854775808.0}},
        {"<f64", "", vxgen::f64(-1.25), {-1.25}},
        {"<f32", "", vxgen::le32(std::bit_cast<std::uint32_t>(3.5f)), {3.5}},
        {"<u3u5", ":", vxgen::pack({{3, 5}, {5, 17}}), {5}},
        {"<u8", "+1*2-3/4", vxgen::pack({{8, 5}}), {((5 + 1) * 2 - 3) / 4.0}},
        {"<u8", "^2", vxgen::pack({{8, 9}}), {81}},
        {"<u8", "&6", vxgen::pack({{8, 13}}), {4}},
        {"<s8", "/2c0", vxgen::pack({{8, 0xFD}}), {-1}},
        {"<s8", "/2f0", vxgen::pack({{8, 0xFD}}), {-2}},
        {"<u8", "s0", vxgen::pack({{8, 49}}), {7}},
        {"<u8,0xA5:s24", "", vxgen::pack({{8, 0xA5}, {24, 0xFFFFFF}}), {-1}},
    };
    // Each row gets a fresh reader, and the whole output must be exactly one row of one column.
    for (const row& r : rows) {
        const rows_t got =
            all_rows(*open_reader(one_channel(r.record_spec, r.processing, "{ch0[0]}", r.payload))->reader);
        EXPECT_EQ(got, rows_t{r.values}) << r.record_spec << " " << r.processing;
    }
}

// The payload 10, 20, 30 scaled by *0.5 gives 5, 10, 15. {t} steps by 0.001 from 0, {n} counts
// records from 1, {T} adds the start time 1000 to {t}, and {d} repeats the time step.
TEST(RecordAssemblyTest, TimeAndCountSlots) {
    vxgen::recording r =
        one_channel("<u16", "*0.5", "{t},{ch0[0]},{n},{T},{d}", vxgen::pack({{16, 10}, {16, 20}, {16, 30}}));
    r.start_time = 1000;
    const rows_t rows = all_rows(*open_reader(r)->reader);
    const rows_t expected = {
        {0.0, 5, 1, 1000.0, 0.001}, {0.001, 10, 2, 1000.001, 0.001}, {0.002, 15, 3, 1000.002, 0.001}};
    EXPECT_EQ(rows, expected);
}

// With a step of 2, the offset 0.5 moves the two times 0 and 2 to 0.5 and 2.5.
TEST(RecordAssemblyTest, TimeOffsetIsAdded) {
    vxgen::recording r = one_channel("<u8", "", "{t}", "\x01\x02");
    r.time_step = 2;
    r.time_offset = 0.5;
    EXPECT_EQ(all_rows(*open_reader(r)->reader), (rows_t{{0.5}, {2.5}}));
}

// The z field is signed and taken relative to the first record's value of 100. So 97 gives -3, and
// 0xFFF, which is -1 in 12 bits, gives -1 - 100 = -101.
TEST(RecordAssemblyTest, ZeroBasedFieldIsRelativeToTheFirstRecord) {
    const std::string payload = vxgen::pack({{12, 100}, {4, 0}, {12, 97}, {4, 0}, {12, 0xFFF}, {4, 0}});
    const rows_t rows = all_rows(*open_reader(one_channel("<z12:p4", "", "{ch0[0]}", payload))->reader);
    EXPECT_EQ(rows, (rows_t{{0}, {-3}, {-101}}));
}

// The second value, read signed, is the lowest 64-bit integer. Subtracting the first value of 1
// wraps round to the highest, instead of leaving the range.
TEST(RecordAssemblyTest, ZeroBasedDifferenceOf64BitValuesWraps) {
    const std::string payload = vxgen::pack({{64, 1}, {64, 1ull << 63}});
    const rows_t rows = all_rows(*open_reader(one_channel("<z64", "", "{ch0[0]}", payload))->reader);
    EXPECT_EQ(rows, (rows_t{{0}, {static_cast<double>(std::numeric_limits<std::int64_t>::max())}}));
}

// Stands in for the driver, to hear what the reader has to say.
struct remarks_heard final : driver_progress {
    bool throttled_step(const vx_metrics&) override { return true; }
    // Remarks are concatenated in order, so the test compares the full text the reader sent.
    void remark(const std::string& line) override { lines += line; }
    std::string lines;
};

// A marker field that does not hold its value makes the record corrupt; NaN never equals a float
// marker. The record before it is decoded as usual.
TEST(RecordAssemblyTest, MarkerMismatchIsCorruption) {
    struct row {
        const char* name;
        const char* record_spec;
        std::string payload;
        double first_value;
    };
    // In each row the first record's marker matches, so it decodes to first_value. The second
    // record's marker differs, as 0xA4 against 0xA5, or NaN against 1.5.
    const row rows[] = {
        {"integer marker", "<u8,0xA5:u8", vxgen::pack({{8, 0xA5}, {8, 1}, {8, 0xA4}, {8, 2}}), 1},
        {"NaN in a float marker", "<f64,1.5:u8",
         vxgen::f64(1.5) + vxgen::pack({{8, 7}}) + vxgen::f64(std::nan("")) + vxgen::pack({{8, 8}}), 7},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        remarks_heard heard;
        // The collector is passed to the reader so that its remark on corruption can be checked
        // after the throw.
        auto opened = open_reader(one_channel(r.record_spec, "", "{ch0[0]}", r.payload), &heard);
        ASSERT_NE(opened->reader->return_record(), nullptr);
        EXPECT_EQ(*opened->reader->outputs[0].value, r.first_value);
        try {
            // Only the second record fails, with code 7. The value already delivered for the first
            // record is unaffected.
            opened->reader->return_record();
            ADD_FAILURE() << "no exception";
        } catch (const exception& e) {
            EXPECT_STREQ(e.what(), "7: Input file corrupted");
        }
        EXPECT_EQ(heard.lines, "Input file corrupted, aborting...\n");
    }
}

// Channel 1 delivers three records before channel 0 delivers any.
vxgen::recording two_channels(const std::string& output_spec) {
    // Channel 1 gets the values 1, 2, 3 in one chunk, which *10 scales to 10, 20, 30. Channel 0
    // gets 4, then 5 and 6 in two chunks. Both channels use the record spec <u8 and a time step of
    // 1.
    vxgen::recording r;
    r.version = '3';
    r.time_step = 1;
    r.record_spec = "<u8";
    r.channels = {vxgen::channel{0, 0, "", std::nullopt}, vxgen::channel{1, 0, "*10", std::nullopt}};
    r.output_spec = output_spec;
    r.chunks = {vxgen::chunk{1, "\x01\x02\x03", 0}, vxgen::chunk{0, "\x04", 0}, vxgen::chunk{0, "\x05\x06", 0}};
    return r;
}

// Row n pairs the n-th record of each channel, so channel 0's 4, 5, 6 meet channel 1's 10, 20, 30
// even though channel 1 arrived first.
TEST(RecordAssemblyTest, RowPerRecordSetPairsRecordsInOrder) {
    auto opened = open_reader(two_channels("{n},{ch0[0]},{ch1[0]},{ch[0]}"));
    EXPECT_FALSE(opened->reader->per_channel_rows);
    // The common table shows the last channel in header order.
    const rows_t expected = {{1, 4, 10, 10}, {2, 5, 20, 20}, {3, 6, 30, 30}};
    EXPECT_EQ(all_rows(*opened->reader), expected);
}

// {k} turns on per-record rows, in arrival order. In this table {k} is 2 for channel 1's records
// and 1 for channel 0's. {ch[0]} shows the value of whichever record made the row.
TEST(RecordAssemblyTest, OneRowPerRecordWithK) {
    auto opened = open_reader(two_channels("{k},{ch[0]},{ch0[0]},{ch1[0]}"));
    EXPECT_TRUE(opened->reader->per_channel_rows);
    // Channel 0's columns show 0 until its first record, then its latest values.
    const rows_t expected = {{2, 10, 0, 10}, {2, 20, 0, 20}, {2, 30, 0, 30},
                             {1, 4, 4, 30},  {1, 5, 5, 30},  {1, 6, 6, 30}};
    EXPECT_EQ(all_rows(*opened->reader), expected);
}

// Each chunk here carries 4 payload bytes and takes 24 bytes of the file. Removing 1 to 24 bytes
// loses the whole second chunk, leaving 2 rows. Removing 25 or more reaches into the first chunk
// and leaves none. No cut raises an error.
TEST(RecordAssemblyTest, FileCutInsideAChunkEndsTheDataQuietly) {
    vxgen::recording r = one_channel("<u16", "", "{ch0[0]}", "");
    r.chunks = {vxgen::chunk{0, vxgen::pack({{16, 1}, {16, 2}}), 0},
                vxgen::chunk{0, vxgen::pack({{16, 3}, {16, 4}}), 0}};
    const std::size_t full = vxgen::write(r).size();
    struct cut {
        std::size_t bytes_removed;
        std::size_t rows;
    };
    for (const cut c :
         {cut{0, 4}, cut{1, 2}, cut{4, 2}, cut{8, 2}, cut{10, 2}, cut{16, 2}, cut{24, 2}, cut{25, 0}, cut{48, 0}}) {
        r.truncate_at = full - c.bytes_removed;
        EXPECT_EQ(all_rows(*open_reader(r)->reader).size(), c.rows) << "cut " << c.bytes_removed;
    }
}

// Dropping channel 0's last chunk leaves it only the value 4. Channel 1's records 20 and 30 have
// no partner, so only one row is made.
TEST(RecordAssemblyTest, UnpairedRecordsAreDroppedAtTheEnd) {
    vxgen::recording r = two_channels("{ch0[0]},{ch1[0]}");
    r.chunks.pop_back();
    EXPECT_EQ(all_rows(*open_reader(r)->reader), (rows_t{{4, 10}}));
}

}  // namespace
}  // namespace vxfr::testing

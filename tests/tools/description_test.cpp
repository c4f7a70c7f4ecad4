/*
 * Tests parse_description, which turns a line-based text into a recording: header keywords, a
 * record field spec, channel lines and data lines whose values are packed by field type into
 * per-channel chunk payloads. The full case compares through write() so every serialised byte must
 * match; other cases check packing per field type, chunk sizes per channel, and the line number
 * each description_error reports.
 */
#include "tools/vxgen/description.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace vxgen {
namespace {

// Each value in the list becomes one char, so payloads are written as byte values from 0 to 255.
std::string bytes(std::initializer_list<unsigned> list) {
    std::string out;
    for (unsigned b : list) out += static_cast<char>(b);
    return out;
}

TEST(VxgenDescription, GivesTheRecordingItDescribes) {
    const char* text =
        "# a damaged third record\r\n"
        "version 1\n"
        "info_byte 0x10\n"
        "info_number -3\n"
        "time_step 0.5\n"
        "start_time 1773480413\n"
        "record <u8,0xA5:s12:u4 \n"
        "channel 3 2.5 *2 : +1\n"
        "channel 1 -1\n"
        "output {t}, {ch1[0]}\n"
        "text % first\n"
        "text\n"
        "text % t, v\n"
        "chunk_bytes 4\n"
        "\n"
        "data 3 - -5 3\n"
        "data 1 0xA5 100 15\n"
        "data 3   1\t2047 0\n";
    recording expected;
    expected.version = '1';
    expected.info_byte = 0x10;
    expected.info_number = -3;
    expected.time_step = 0.5;
    expected.start_time = 1773480413;
    // The trailing space of the record line stays in the spec.
    expected.record_spec = "<u8,0xA5:s12:u4 ";
    // A channel line gives a number, a factor and the rest as processing text; "channel 1 -1" has
    // none, so its text is empty.
    expected.channels = {{3, 2.5, "*2 : +1", {}}, {1, -1.0, "", {}}};
    expected.output_spec = "{t}, {ch1[0]}";
    // Each text line ends in CRLF in the comment, and a bare "text" adds an empty line.
    expected.comment = "% first\r\n\r\n% t, v\r\n";
    // Each record is 3 bytes: "-" writes the 0xA5 marker, then -5 as s12 (0xFFB) and 3 as u4 pack
    // into 0x3FFB, written FB 3F. The third record has 1 in the marker's place, so channel 3's
    // 4-byte chunk ends with it, and its remaining FF 07 form a chunk whose last number is 4, the
    // bytes channel 3 already had.
    expected.chunks = {
        {3, bytes({0xA5, 0xFB, 0x3F, 0x01}), 0},  // records run on across chunks
        {1, bytes({0xA5, 0x64, 0xF0}), 0},
        {3, bytes({0xFF, 0x07}), 4},
    };
    EXPECT_EQ(write(parse_description(text)), write(expected));
}

// Channels cut into chunks of other sizes, taking turns: channel 1 runs ahead of channel 0.
TEST(VxgenDescription, AChannelMayHaveChunksOfItsOwnSize) {
    // Channel 0 uses the 2-byte default and channel 1 its own 4; the expected order is the order
    // in which each chunk got its first byte: 1, then 5, then 3.
    const recording r = parse_description(
        "record <u8\nchunk_bytes 2\nchannel_chunk_bytes 1 4\n"
        "data 0 1\ndata 1 5\ndata 0 2\ndata 1 6\ndata 0 3\ndata 1 7\ndata 0 4\ndata 1 8\n");
    ASSERT_EQ(r.chunks.size(), 3u);
    EXPECT_EQ(r.chunks[0].channel, 0);
    EXPECT_EQ(r.chunks[0].payload, bytes({1, 2}));
    EXPECT_EQ(r.chunks[1].channel, 1);
    EXPECT_EQ(r.chunks[1].payload, bytes({5, 6, 7, 8}));
    EXPECT_EQ(r.chunks[2].channel, 0);
    EXPECT_EQ(r.chunks[2].payload, bytes({3, 4}));
}

TEST(VxgenDescription, ValuesArePackedByFieldType) {
    struct row {
        const char* record;
        const char* values;
        std::string payload;
    };
    // Fields fill from the lowest bit and are written little-endian: in "<u4:u4", 8 goes to the
    // low nibble and 1 to the high, giving 0x18. "-" writes a field's constant, so "<f64,1.5"
    // writes 1.5, "<s8,-2" writes FE, and "<u8," or a p8 pad writes zero.
    const row rows[] = {
        {"<u8", "255", bytes({0xFF})},
        {"<b8", "0x7f", bytes({0x7F})},
        {"<u4:u4", "010 1", bytes({0x18})},  // octal 8, then 1
        {"<s8", "-1", bytes({0xFF})},
        {"<s8", "-128", bytes({0x80})},
        {"<z16", "-2", bytes({0xFE, 0xFF})},
        {"<u16", "0x1234", bytes({0x34, 0x12})},
        {"<s12:u4", "-2048 0", bytes({0x00, 0x08})},
        {"<u64", "18446744073709551615", bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"<s64", "-9223372036854775808", bytes({0, 0, 0, 0, 0, 0, 0, 0x80})},
        {"<f32", "1.5", bytes({0x00, 0x00, 0xC0, 0x3F})},
        {"<f64", "-2", bytes({0, 0, 0, 0, 0, 0, 0x00, 0xC0})},
        {"<f64,1.5", "-", bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
        {"<u8,0xA5", "-", bytes({0xA5})},
        {"<s8,-2", "-", bytes({0xFE})},
        {"<u8,0xA5", "7", bytes({0x07})},  // a damaged marker is written as given
        {"<u8,", "-", bytes({0x00})},
        {"<p8:u8", "- 9", bytes({0x00, 0x09})},
        {"<u8u8", "1 2", bytes({0x01, 0x02})},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(std::string(c.record) + " " + c.values);
        // Each row becomes a two-line description with its values on channel 0.
        const recording r = parse_description(std::string("record ") + c.record + "\ndata 0 " + c.values + "\n");
        ASSERT_EQ(r.chunks.size(), 1u);
        EXPECT_EQ(r.chunks[0].payload, c.payload);
    }
}

TEST(VxgenDescription, FaultsNameTheirLine) {
    struct row {
        const char* text;
        std::size_t line;
    };
    static const row rows[] = {
        {"version 3\ncolour red\n", 2},
        {"version 34\n", 1},
        {"time_step 1\ntime_step 2\n", 2},
        {"time_step fast\n", 1},
        {"start_time 1.5\n", 1},
        {"info_byte 256\n", 1},
        {"header_length 65536\n", 1},
        {"chunk_bytes 0\n", 1},
        {"chunk_bytes -4\n", 1},
        {"version 3\nchannel_chunk_bytes 1 0\n", 2},
        {"channel_chunk_bytes one 4\n", 1},
        {"channel_chunk_bytes 1\n", 1},
        {"channel 0\n", 1},
        {"channel x 1 *2\n", 1},
        {"data\n", 1},
        {"record <u8\n\ndata 0 256\n", 3},
        {"record <u8\ndata 0 -1\n", 2},
        {"record <s8\ndata 0 128\n", 2},
        {"record <s8\ndata 0 -129\n", 2},
        {"record <u8\ndata 0 12abc\n", 2},
        {"record <u8:u8\ndata 0 1\n", 2},
        {"record <u8\ndata 0 1 2\n", 2},
        {"record <f32\ndata 0 1e39\n", 2},
        {"record <f16\ndata 0 1\n", 2},
        {"record <u7\ndata 0 1\n", 2},
        {"record <x8\n# then\ndata 0 1\n", 3},
        {"record <u8::u8\ndata 0 1 1\n", 2},
        {"record <u65\ndata 0 1\n", 2},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.text);
        // Only a description_error passes a row; any other exception leaves the loop and fails the
        // test.
        try {
            parse_description(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const description_error& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
        }
    }
}

TEST(VxgenDescription, WithoutDataTheRecordSpecIsWrittenUnread) {
    // Headers a reader must reject are fixtures too.
    const recording r = parse_description("record <x8::\nheader_length 12\ntruncate_at 7\nmagic XV\n");
    // With no data line the spec is never parsed, so even an unreadable one is kept as given.
    EXPECT_EQ(r.record_spec, "<x8::");
    EXPECT_EQ(r.header_length, 12);
    EXPECT_EQ(r.truncate_at, 7u);
    EXPECT_EQ(r.magic, "XV");
    EXPECT_TRUE(r.chunks.empty());
}

}  // namespace
}  // namespace vxgen

// The version-1 layout: mask-announced channels 1 to 8 and one-byte chunk channel numbers.

#include "reader/reader_pull.h"
#include "support/core/error.h"
#include "tests/reader/reader_fixture.h"

#include <gtest/gtest.h>

namespace vxfr::testing {
namespace {

using rows_t = std::vector<std::vector<double>>;

// Channels 1 and 3 have the constants 1.5 and -2. With *C and +C, channel 1's values are
// multiplied by 1.5 and channel 3's are shifted down by 2. The header has no chunks.
vxgen::recording channels_1_and_3() {
    vxgen::recording r;
    r.version = '1';
    r.info_byte = 0x42;
    r.info_number = -1;  // stored as 0xFFFF
    r.time_step = 0.5;
    r.start_time = -7;
    r.record_spec = "<u8";
    r.channels = {vxgen::channel{1, 1.5, "*C", std::nullopt}, vxgen::channel{3, -2, "+C", std::nullopt}};
    r.output_spec = "{ch1[0]},{ch3[0]}";
    r.comment = "% a, b\r\n";
    return r;
}

TEST(V1PullerTest, HeaderFields) {
    auto opened = open_reader(channels_1_and_3());
    const Reader::Header& h = opened->reader->header;
    EXPECT_EQ(h.info_byte, 0x42);
    EXPECT_EQ(h.info_number, -1);
    EXPECT_EQ(h.time_step, 0.5);
    EXPECT_EQ(h.start_time, -7);
    EXPECT_EQ(h.time_offset, 0.0);
    ASSERT_EQ(h.channels.size(), 2u);
    EXPECT_EQ(h.channels[0].number, 1);
    EXPECT_EQ(h.channels[1].number, 3);
    EXPECT_EQ(h.channels[0].constant, 1.5);
    EXPECT_EQ(h.channels[1].constant, -2);
    EXPECT_EQ(h.channels[0].record_spec, "<u8");
    EXPECT_EQ(h.channels[1].record_spec, "<u8");
    EXPECT_EQ(h.channels[0].processing_spec, "*C");
    EXPECT_EQ(h.channels[1].processing_spec, "+C");
    EXPECT_EQ(h.output_spec, "{ch1[0]},{ch3[0]}");
    EXPECT_EQ(h.comment, "% a, b\r\n");
}

TEST(V1PullerTest, ChunkChannelByteFeedsChannelPlusOne) {
    vxgen::recording r = channels_1_and_3();
    // Channel 3's 0x0A becomes 10 - 2 = 8. Channel 1's empty chunk yields nothing, and its later
    // 0x02 becomes 2 × 1.5 = 3, so together they make the single row {3, 8}.
    r.chunks = {vxgen::chunk{3, "\x0A", 0}, vxgen::chunk{1, "", 0}, vxgen::chunk{1, "\x02", 0}};
    auto opened = open_reader(r);
    EXPECT_EQ(all_rows(*opened->reader), (rows_t{{3, 8}}));
}

TEST(V1PullerTest, NoChannelsIsRefused) {
    vxgen::recording r = channels_1_and_3();
    r.channels.clear();
    // An empty channel list is refused while the reader is built, with code 6.
    EXPECT_EQ(construction_failure(r), "6: Bad output specification");
}

TEST(V1PullerTest, ChunkOfUnknownChannelIsSkippedWhole) {
    vxgen::recording r = channels_1_and_3();
    // Channel byte 255 (number 0) and byte 1 (number 2) match no channel; their payloads must not be
    // taken for the next chunk's header.
    r.chunks = {vxgen::chunk{1, "\x01", 0}, vxgen::chunk{0, std::string("\x02\x05\x00\x09", 4), 0},
                vxgen::chunk{2, "\x07\x07\x07", 0}, vxgen::chunk{3, "\x04", 0}};
    auto opened = open_reader(r);
    // Only channel 1's 1 and channel 3's 4 are decoded, giving 1.5 and 2. bytes_read reaching the
    // file size shows the unknown chunks were read through to the end.
    EXPECT_EQ(all_rows(*opened->reader), (rows_t{{1.5, 2}}));
    EXPECT_EQ(opened->metrics.bytes_read, opened->metrics.file_size);
}

TEST(V1PullerTest, RecordSplitAcrossChunks) {
    vxgen::recording r = channels_1_and_3();
    r.record_spec = "<u16";
    r.channels = {vxgen::channel{1, 0, "", std::nullopt}};
    r.output_spec = "{ch1[0]}";
    // The u16 records are little-endian and cross chunks: 0x34 then 0x12 make 0x1234, and 0x01
    // then 0x00 make 1.
    r.chunks = {vxgen::chunk{1, "\x34", 0}, vxgen::chunk{1, "\x12\x01", 0}, vxgen::chunk{1, std::string(1, '\0'), 0}};
    EXPECT_EQ(all_rows(*open_reader(r)->reader), (rows_t{{0x1234}, {1}}));
}

TEST(V1PullerTest, FileEndingInsideTheHeaderIsCode2) {
    const std::string bytes = vxgen::write(channels_1_and_3());
    // The recording has no chunks, so every prefix from 3 bytes up stops inside the header. Each
    // must fail with code 2.
    for (std::size_t size = 3; size < bytes.size(); size += 5) {
        try {
            open_reader(bytes.substr(0, size));
            FAIL() << size;
        } catch (const exception& e) {
            EXPECT_EQ(e.code(), 2) << size;
        }
    }
}

}  // namespace
}  // namespace vxfr::testing

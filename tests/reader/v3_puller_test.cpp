// The version-3/4 layout: counted channels, header padding, 16-byte chunk headers and padding.

#include "reader/v3_puller.h"
#include "support/core/error.h"
#include "tests/reader/reader_fixture.h"

#include <gtest/gtest.h>

namespace vxfr::testing {
namespace {

using rows_t = std::vector<std::vector<double>>;

// Shared recording for every test: three one-byte unsigned channels, each with zero constant, and
// an output of "{k},{ch[0]}"; channel 1 multiplies by 2 and channel 2 by 3.
vxgen::recording three_channels() {
    vxgen::recording r;
    r.version = '3';
    r.info_byte = 9;
    r.info_number = -123456789012;
    r.start_time = 1000;
    r.time_offset = 0.25;
    r.time_step = 0.125;
    r.record_spec = "<u8";
    r.channels = {vxgen::channel{0, 0, "", std::nullopt}, vxgen::channel{1, 0, "*2", std::nullopt},
                  vxgen::channel{2, 0, "*3", std::nullopt}};
    r.output_spec = "{k},{ch[0]}";
    r.comment = "% k, v\r\n";
    return r;
}

TEST(V3PullerTest, HeaderFieldsInTheirOrder) {
    auto opened = open_reader(three_channels());
    const Reader::Header& h = opened->reader->header;
    EXPECT_EQ(h.info_byte, 9);
    EXPECT_EQ(h.info_number, -123456789012);
    EXPECT_EQ(h.start_time, 1000);
    EXPECT_EQ(h.time_offset, 0.25);
    EXPECT_EQ(h.time_step, 0.125);
    ASSERT_EQ(h.channels.size(), 3u);
    // The generator's channel numbers 0, 1, 2 come back in that order, and each channel carries
    // the recording's single record spec.
    for (std::int64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(h.channels[static_cast<std::size_t>(i)].number, i);
        EXPECT_EQ(h.channels[static_cast<std::size_t>(i)].constant, 0.0);
        EXPECT_EQ(h.channels[static_cast<std::size_t>(i)].record_spec, "<u8");
    }
    EXPECT_EQ(h.channels[2].processing_spec, "*3");
    EXPECT_EQ(h.comment, "% k, v\r\n");
}

// Channels are numbered by position and only 0 to 11 have a value table: a count beyond 12 is
// refused as soon as it is read, before any channel's specification.
TEST(V3PullerTest, MoreChannelsThanTablesAreRefusedAtTheCount) {
    struct row {
        std::size_t channels;
        const char* expected;
    };
    // Twelve channels is the most accepted, so its expected failure is empty; 13 and 255 both fail
    // naming channel 12, the first one out of range.
    for (const row r : {row{12, ""}, row{13, "6: Unrecognised file format: channel 12 is outside 0-11"},
                        row{255, "6: Unrecognised file format: channel 12 is outside 0-11"}}) {
        SCOPED_TRACE(r.channels);
        vxgen::recording rec = three_channels();
        rec.channels.clear();
        for (std::size_t i = 0; i < r.channels; ++i)
            rec.channels.push_back(
                vxgen::channel{static_cast<std::int64_t>(i), 0, std::string(200, ':'), std::nullopt});
        EXPECT_EQ(construction_failure(rec), r.expected);
        // Construction succeeded, so there is no failing header to inspect.
        if (*r.expected == '\0') continue;

        // The first three header bytes are dropped, so the puller starts at the length field.
        const vx::owned_file file = stream_of(vxgen::header_bytes(rec).substr(3));
        vx_metrics metrics{};
        Reader::Header header;
        EXPECT_THROW(make_V3Puller(file.get(), &metrics)->pull_header(header), exception);
        // Twelve bytes means the count was the last thing read; none of the specifications were
        // touched.
        EXPECT_EQ(metrics.bytes_read, 2u + 1u + 8u + 1u);  // length, info byte, info number, count
        EXPECT_TRUE(header.channels.empty());
    }
}

// The header length field only decides the padding: (3 - H) mod 8 bytes.
TEST(V3PullerTest, HeaderPaddingFollowsTheLengthField) {
    struct row {
        std::uint16_t header_length;
        std::size_t padding;
    };
    // Worked values: H=4 gives (3-4) mod 8 = 7; H=0 gives 3; H=65535 gives (3-65535) mod 8 = 4;
    // H=3 and H=11 give 0.
    for (const row r : {row{3, 0}, row{4, 7}, row{11, 0}, row{0, 3}, row{10, 1}, row{65535, 4}}) {
        vxgen::recording rec = three_channels();
        rec.header_length = r.header_length;
        // One byte 5 on channel 2 becomes 15 through its "*3" processing.
        rec.chunks = {vxgen::chunk{2, "\x05", 0}};
        auto opened = open_reader(rec);
        // Everything before the first chunk, less the padding, is the same whatever H says.
        vxgen::recording unpadded = rec;
        unpadded.header_length = 3;
        EXPECT_EQ(opened->metrics.bytes_read, vxgen::header_size(unpadded) + r.padding) << r.header_length;
        // The data row is unaffected by the padding, so the padding bytes are skipped rather than
        // parsed.
        EXPECT_EQ(all_rows(*opened->reader), (rows_t{{3, 15}})) << r.header_length;
    }
}

TEST(V3PullerTest, ChunkPaddingAndOffsets) {
    vxgen::recording r = three_channels();
    // The 5+8+0+1 one-byte samples give 14 rows; the empty chunk still has a header to step over,
    // and the differing offsets do not change the values.
    r.chunks = {vxgen::chunk{0, "\x01\x02\x03\x04\x05", 100}, vxgen::chunk{1, "\x01\x02\x03\x04\x05\x06\x07\x08", 200},
                vxgen::chunk{2, "", 300}, vxgen::chunk{2, "\x01", 400}};
    auto opened = open_reader(r);
    const rows_t rows = all_rows(*opened->reader);
    EXPECT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows.back(), (std::vector<double>{3, 3}));
    // Reading to the exact file size shows that the padding after each chunk, including the last,
    // is consumed.
    EXPECT_EQ(opened->metrics.bytes_read, opened->metrics.file_size);
}

TEST(V3PullerTest, ChunkOfUnknownChannelEndsTheData) {
    vxgen::recording r = three_channels();
    // Channel 7 has no entry among the three channels, so reading stops there and the later
    // channel 0 chunk is never reached.
    r.chunks = {vxgen::chunk{0, "\x01\x02", 0}, vxgen::chunk{7, "\x01", 0}, vxgen::chunk{0, "\x03", 0}};
    EXPECT_EQ(all_rows(*open_reader(r)->reader), (rows_t{{1, 1}, {1, 2}}));
}

TEST(V3PullerTest, NoChannelsIsRefused) {
    vxgen::recording r = three_channels();
    r.channels.clear();
    // With no channels the output spec's ch[0] cannot be resolved, so construction fails.
    EXPECT_EQ(construction_failure(r), "6: Bad output specification");
}

// A corrupt length must not reserve memory the file cannot fill.
TEST(V3PullerTest, HugeLengthInACutFileEndsTheData) {
    vxgen::recording r = three_channels();
    r.chunks = {vxgen::chunk{0, "\x01", 0}};
    std::string bytes = vxgen::write(r);
    // The chunk's length field sits four bytes into the first chunk header, right after the
    // recording header.
    const std::size_t length_at = vxgen::header_size(r) + 4;
    bytes.replace(length_at, 4, vxgen::le32(0xFFFFFFF0u));
    auto opened = open_reader(bytes);
    // Even the first chunk's single byte is lost, because its own length is the corrupted one.
    EXPECT_EQ(all_rows(*opened->reader).size(), 0u);
}

}  // namespace
}  // namespace vxfr::testing

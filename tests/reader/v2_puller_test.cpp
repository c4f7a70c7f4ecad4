// The version-2 layout: Cap'n Proto messages with short structs and missing pointers, data for
// unknown channels, and cut, malformed or unreadable messages.

#include "reader/reader_pull.h"
#include "support/core/error.h"
#include "tests/reader/reader_fixture.h"
#include "tools/vxgen/piped_stream.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vxfr::testing {
namespace {

using rows_t = std::vector<std::vector<double>>;
using words = std::vector<std::uint64_t>;

// ---- Messages laid out word by word, so that the positions the reader takes are checked
// against the encoding itself and not only against the library that writes the other fixtures.

// A pointer's offset counts words from the end of the pointer to the start of its target.
std::uint64_t offset_bits(std::size_t from, std::size_t to) {
    const auto offset = static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from) - 1;
    return std::uint64_t{static_cast<std::uint32_t>(offset) << 2};
}

std::uint64_t struct_pointer(std::size_t from, std::size_t to, std::uint16_t data_words, std::uint16_t pointers) {
    return offset_bits(from, to) | std::uint64_t{data_words} << 32 | std::uint64_t{pointers} << 48;
}

enum element_size : std::uint64_t { bit_elements = 1, byte_elements = 2, composite_elements = 7 };

// For a composite list the count is the words of all its elements, the tag word not included.
std::uint64_t list_pointer(std::size_t from, std::size_t to, element_size size, std::uint32_t count) {
    return 1 | offset_bits(from, to) | std::uint64_t{size} << 32 | std::uint64_t{count} << 35;
}

std::uint64_t composite_tag(std::uint32_t elements, std::uint16_t data_words, std::uint16_t pointers) {
    return std::uint64_t{elements} << 2 | std::uint64_t{data_words} << 32 | std::uint64_t{pointers} << 48;
}

// Appends the bytes, zero-padded to whole words; returns the index of the first word.
std::size_t place_bytes(words& segment, std::string_view bytes) {
    const std::size_t at = segment.size();
    segment.resize(at + (bytes.size() + 7) / 8);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        segment[at + i / 8] |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * (i % 8));
    return at;
}

// A text's count includes the NUL that ends it.
void put_text(words& segment, std::size_t pointer_at, std::string_view text) {
    const std::string with_nul = std::string(text) + '\0';
    const std::size_t at = place_bytes(segment, with_nul);
    segment[pointer_at] = list_pointer(pointer_at, at, byte_elements, static_cast<std::uint32_t>(with_nul.size()));
}

// The stream framing: segment count - 1, each segment's size, padding to a word, the segments.
std::string framed(const std::vector<words>& segments) {
    std::string out = vxgen::le32(static_cast<std::uint32_t>(segments.size() - 1));
    for (const words& s : segments) out += vxgen::le32(static_cast<std::uint32_t>(s.size()));
    if (segments.size() % 2 == 0) out += vxgen::le32(0);
    for (const words& s : segments)
        for (std::uint64_t w : s) out += vxgen::le64(w);
    return out;
}

// The header struct's data words as the layout places the fields. Bytes the layout leaves unused
// hold junk that must not leak into any field; a fifth word is room a newer writer might add.
constexpr std::uint64_t header_data[] = {
    0x77665544'FFFE'5A'C8,  // info_byte 200 at byte 0, info_number -2 at bytes 2-3
    std::bit_cast<std::uint64_t>(0.25),
    static_cast<std::uint64_t>(std::int64_t{-7}),
    std::bit_cast<std::uint64_t>(1.5),
    0xDEADBEEF'DEADBEEF,
};

// A header message whose struct has `data_words` data words and whose one channel (number 1,
// constant 4, record "<u8", processing "*C") has two data words and `channel_pointers` pointers.
std::string hand_header(std::uint16_t data_words, std::uint16_t channel_pointers) {
    words s(2);
    s[0] = struct_pointer(0, 1, 0, 1);
    s[1] = struct_pointer(1, 2, data_words, 3);
    for (std::size_t i = 0; i < data_words; ++i) s.push_back(header_data[i]);
    const std::size_t pointers = s.size();
    s.resize(pointers + 3);

    const std::size_t tag = s.size();
    s[pointers] = list_pointer(pointers, tag, composite_elements, 2u + channel_pointers);
    s.push_back(composite_tag(1, 2, channel_pointers));
    s.push_back(0xEEEEEEEE'EEEEEE'01);  // number 1 at byte 0
    s.push_back(std::bit_cast<std::uint64_t>(4.0));
    const std::size_t channel_pointer = s.size();
    s.resize(channel_pointer + channel_pointers);
    const std::string_view channel_texts[] = {"<u8", "*C"};
    for (std::size_t p = 0; p < channel_pointers; ++p) put_text(s, channel_pointer + p, channel_texts[p]);

    // What follows the first NUL is not part of the text.
    put_text(s, pointers + 1, std::string_view("{t},{ch1[0]}\0{n}", 16));
    put_text(s, pointers + 2, "% t, v\r\n");
    return framed({s});
}

// A data message for `channel`, with junk beside the channel byte.
words hand_chunk_segment(std::int8_t channel, std::string_view payload) {
    words s(4);
    s[0] = struct_pointer(0, 1, 0, 1);
    s[1] = struct_pointer(1, 2, 1, 1);
    s[2] = 0xABABABAB'ABABAB'00 | static_cast<std::uint8_t>(channel);
    const std::size_t at = place_bytes(s, payload);
    s[3] = list_pointer(3, at, byte_elements, static_cast<std::uint32_t>(payload.size()));
    return s;
}

std::string hand_chunk(std::int8_t channel, std::string_view payload) {
    return framed({hand_chunk_segment(channel, payload)});
}

TEST(V2PullerTest, HandLaidHeaderFieldsAtTheirPositions) {
    struct row {
        std::uint16_t data_words;
        std::uint16_t channel_pointers;
        int code;  // 0: the reader is built
        std::uint8_t info_byte;
        std::int64_t info_number;
        double time_step;
        std::int64_t start_time;
        double time_offset;
        std::string processing_spec;
        rows_t rows;
    };
    const row rows[] = {
        {0, 2, 0, 0, 0, 0, 0, 0, "*C", {{0, 12}, {0, 20}}},
        // One data word: the two info fields from the file, the time base all 0.
        {1, 2, 0, 200, -2, 0, 0, 0, "*C", {{0, 12}, {0, 20}}},
        {2, 2, 0, 200, -2, 0.25, 0, 0, "*C", {{0, 12}, {0.25, 20}}},
        {3, 2, 0, 200, -2, 0.25, -7, 0, "*C", {{0, 12}, {0.25, 20}}},
        {4, 2, 0, 200, -2, 0.25, -7, 1.5, "*C", {{1.5, 12}, {1.75, 20}}},
        {5, 2, 0, 200, -2, 0.25, -7, 1.5, "*C", {{1.5, 12}, {1.75, 20}}},
        // No second pointer: an empty processing spec, one empty operation list, raw values.
        {4, 1, 0, 200, -2, 0.25, -7, 1.5, "", {{1.5, 3}, {1.75, 5}}},
        // No pointers at all: no record spec.
        {4, 0, 7, 0, 0, 0, 0, 0, "", {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << r.data_words << " data words, " << r.channel_pointers << " channel pointers");
        const std::string header = hand_header(r.data_words, r.channel_pointers);
        const std::string bytes = "VX2" + header + hand_chunk(1, "\x03\x05");
        if (r.code != 0) {
            try {
                open_reader(bytes);
                ADD_FAILURE() << "built a reader";
            } catch (const exception& e) {
                EXPECT_EQ(e.code(), r.code);
            }
            continue;
        }
        auto opened = open_reader(bytes);
        const Reader::Header& h = opened->reader->header;
        EXPECT_EQ(h.info_byte, r.info_byte);
        EXPECT_EQ(h.info_number, r.info_number);
        EXPECT_EQ(h.time_step, r.time_step);
        EXPECT_EQ(h.start_time, r.start_time);
        EXPECT_EQ(h.time_offset, r.time_offset);
        ASSERT_EQ(h.channels.size(), 1u);
        EXPECT_EQ(h.channels[0].number, 1);
        EXPECT_EQ(h.channels[0].constant, 4.0);
        EXPECT_EQ(h.channels[0].record_spec, "<u8");
        EXPECT_EQ(h.channels[0].processing_spec, r.processing_spec);
        EXPECT_EQ(h.output_spec, "{t},{ch1[0]}");
        EXPECT_EQ(h.comment, "% t, v\r\n");
        EXPECT_EQ(opened->metrics.bytes_read, 3 + header.size());
        EXPECT_EQ(all_rows(*opened->reader), r.rows);
        EXPECT_EQ(opened->metrics.bytes_read, bytes.size());
    }
}

// Two channels, the second with its own record spec; rows {t, 3 a, b + 1}.
vxgen::recording two_channels() {
    vxgen::recording r;
    r.version = '2';
    r.info_byte = 7;
    r.info_number = -300;
    r.time_step = 0.5;
    r.start_time = 1000;
    r.time_offset = 0.25;
    r.record_spec = "<u8";
    r.channels = {vxgen::channel{0, 3.0, "*C", std::nullopt}, vxgen::channel{1, 0.0, "+1", "<u16"}};
    r.output_spec = "{t},{ch0[0]},{ch1[0]}";
    r.comment = "% t, a, b\r\n";
    r.chunks = {vxgen::chunk{0, "\x02\x04", 0}, vxgen::chunk{1, vxgen::le16(300) + vxgen::le16(400), 0}};
    return r;
}

TEST(V2PullerTest, HeaderOfTwoChannels) {
    auto opened = open_reader(two_channels());
    const Reader::Header& h = opened->reader->header;
    EXPECT_EQ(h.info_byte, 7);
    EXPECT_EQ(h.info_number, -300);
    EXPECT_EQ(h.time_step, 0.5);
    EXPECT_EQ(h.start_time, 1000);
    EXPECT_EQ(h.time_offset, 0.25);
    ASSERT_EQ(h.channels.size(), 2u);
    EXPECT_EQ(h.channels[0].constant, 3.0);
    EXPECT_EQ(h.channels[0].record_spec, "<u8");
    EXPECT_EQ(h.channels[1].number, 1);
    EXPECT_EQ(h.channels[1].record_spec, "<u16");
    EXPECT_EQ(h.channels[1].processing_spec, "+1");
    EXPECT_EQ(h.comment, "% t, a, b\r\n");
    EXPECT_EQ(all_rows(*opened->reader), (rows_t{{0.25, 6, 301}, {0.75, 12, 401}}));
}

// Structs as other writers size them: shorter ones lack fields, longer ones carry room.
TEST(V2PullerTest, StructSizesOfOtherWriters) {
    struct row {
        const char* what;
        std::function<void(vxgen::recording&)> resize;
        int code;
        rows_t rows;
    };
    // clang-format off
    const row rows[] = {
        {"as laid out", [](vxgen::recording&) {}, 0, {{0.25, 6, 301}, {0.75, 12, 401}}},
        {"larger structs",
         [](vxgen::recording& r) {
             r.v2_header_struct = {6, 5};
             r.v2_channel_struct = {3, 4};
             for (vxgen::chunk& c : r.chunks) c.v2_struct = {2, 3};
         },
         0,
         {{0.25, 6, 301}, {0.75, 12, 401}}},
        {"header of one word", [](vxgen::recording& r) { r.v2_header_struct = {1, 3}; }, 0, {{0, 6, 301}, {0, 12, 401}}},
        {"channels of one word: no constant", [](vxgen::recording& r) { r.v2_channel_struct = {1, 2}; }, 0,
         {{0.25, 0, 301}, {0.75, 0, 401}}},
        {"channels without processing", [](vxgen::recording& r) { r.v2_channel_struct = {2, 1}; }, 0,
         {{0.25, 2, 300}, {0.75, 4, 400}}},
        {"header without comment", [](vxgen::recording& r) { r.v2_header_struct = {4, 2}; }, 0,
         {{0.25, 6, 301}, {0.75, 12, 401}}},
        {"header without output spec", [](vxgen::recording& r) { r.v2_header_struct = {4, 1}; }, 10, {}},
        {"header without channels", [](vxgen::recording& r) { r.v2_header_struct = {4, 0}; }, 6, {}},
        {"channels without record specs", [](vxgen::recording& r) { r.v2_channel_struct = {2, 0}; }, 7, {}},
        // Every payload then goes to channel 0, and channel 1 never completes a row.
        {"data without its channel byte",
         [](vxgen::recording& r) {
             for (vxgen::chunk& c : r.chunks) c.v2_struct = {0, 1};
         },
         0,
         {}},
        {"data without payload",
         [](vxgen::recording& r) {
             for (vxgen::chunk& c : r.chunks) c.v2_struct = {1, 0};
         },
         0,
         {}},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        vxgen::recording rec = two_channels();
        r.resize(rec);
        int code = 0;
        rows_t got;
        try {
            auto opened = open_reader(rec);
            got = all_rows(*opened->reader);
            EXPECT_EQ(opened->metrics.bytes_read, opened->metrics.file_size);
        } catch (const exception& e) {
            code = e.code();
        }
        EXPECT_EQ(code, r.code);
        EXPECT_EQ(got, r.rows);
    }
}

TEST(V2PullerTest, BytesReadAfterConstructionIsThePreambleAndTheFramedHeader) {
    for (std::size_t comment_bytes : {0u, 5u, 9000u}) {  // 9000: past the first segment
        vxgen::recording r = two_channels();
        r.comment.assign(comment_bytes, 'c');
        auto opened = open_reader(r);
        const std::string header = vxgen::header_bytes(r);
        EXPECT_EQ(opened->metrics.bytes_read, header.size()) << comment_bytes;
        EXPECT_EQ(opened->reader->header.comment.size(), comment_bytes);
        EXPECT_EQ(static_cast<std::uint64_t>(std::ftell(opened->file.get())), header.size());
    }
}

// One data message: the payload goes to the channel state of its number, and a message for
// no listed channel changes bytes_read only.
TEST(V2PullerTest, DataMessageReachesTheStateOfItsChannelOnly) {
    struct row {
        std::int64_t channel;
        std::vector<std::size_t> queued;  // per channel state: channels 0, 3, 4
    };
    const row rows[] = {{0, {3, 0, 0}},  {3, {0, 3, 0}},    {4, {0, 0, 3}},  {5, {0, 0, 0}},
                        {-1, {0, 0, 0}}, {-128, {0, 0, 0}}, {127, {0, 0, 0}}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.channel);
        vxgen::recording rec = two_channels();
        rec.channels = {vxgen::channel{0, 0, "", std::nullopt}, vxgen::channel{3, 0, "", std::nullopt},
                        vxgen::channel{4, 0, "*2", std::nullopt}};
        rec.output_spec = "{t},{ch[0]}";
        const vxgen::chunk message{r.channel, "\x01\x02\x03", 0};
        rec.chunks = {message};
        std::string message_bytes;
        vxgen::append_chunk(message_bytes, '2', message);

        auto opened = open_reader(rec);
        auto& pull = dynamic_cast<ReaderPull&>(*opened->reader);
        const vx_metrics before = opened->metrics;
        pull.puller->pull_data(pull.parsed);
        const vx_metrics& after = opened->metrics;

        std::size_t buffered = 0;
        for (std::size_t i = 0; i < pull.parsed.size(); ++i) {
            EXPECT_EQ(pull.parsed[i].queue.size(), r.queued[i]) << "state " << i;
            buffered += r.queued[i];
        }
        EXPECT_EQ(after.bytes_read, before.bytes_read + message_bytes.size());
        EXPECT_EQ(after.bytes_buffered, before.bytes_buffered + buffered);
        EXPECT_EQ(after.file_size, before.file_size);
        EXPECT_EQ(after.record_bytes, before.record_bytes);
        EXPECT_EQ(after.row_bytes, before.row_bytes);
        EXPECT_EQ(after.input_share, before.input_share);
    }
}

// Records of channel 0 ("{n},{ch0[0]}"): two, one, then 10000 in a message whose payload lies in
// a second segment. A cut anywhere inside a message drops that message and ends the data.
TEST(V2PullerTest, StreamCutInsideAMessageEndsTheDataWithoutAnError) {
    vxgen::recording r = basic_recording('2');
    r.output_spec = "{n},{ch0[0]}";
    r.chunks = {vxgen::chunk{0, "\x01\x02", 0}, vxgen::chunk{0, "\x03", 0},
                vxgen::chunk{0, std::string(10000, '\x07'), 0}};
    const std::string full = vxgen::write(r);
    std::vector<std::size_t> ends{vxgen::header_size(r)};
    for (const vxgen::chunk& c : r.chunks) {
        std::string message;
        vxgen::append_chunk(message, '2', c);
        ends.push_back(ends.back() + message.size());
    }
    ASSERT_NE(full.substr(ends[2], 4), vxgen::le32(0)) << "the last message must span segments";

    struct row {
        const char* what;
        std::size_t cut;
        rows_t::value_type last_row;
    };
    const row rows[] = {
        {"the whole file", ends[3], {10003, 7}},
        {"inside a segment table", ends[1] + 4, {2, 2}},
        {"right after a segment table", ends[1] + 8, {2, 2}},
        {"one byte short", ends[2] - 1, {2, 2}},
        {"at a message boundary", ends[2], {3, 3}},
        {"inside the first segment of two", ends[2] + 20, {3, 3}},
        {"inside the second segment", ends[3] - 1, {3, 3}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        auto opened = open_reader(full.substr(0, c.cut));
        rows_t got;
        EXPECT_NO_THROW(got = all_rows(*opened->reader));
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), c.last_row);
        EXPECT_EQ(got.size(), static_cast<std::size_t>(c.last_row[0]));
        EXPECT_EQ(opened->metrics.bytes_read, c.cut);
    }
}

// A segment nothing points into is still part of its message: the stream must skip it to reach
// the next one.
TEST(V2PullerTest, UnreferencedSegmentIsSkipped) {
    const vxgen::recording r = basic_recording('2');
    const std::string bytes =
        vxgen::header_bytes(r) + framed({hand_chunk_segment(0, "\x05"), {1, 2, 3}}) + hand_chunk(0, "\x06");
    auto opened = open_reader(bytes);
    EXPECT_EQ(all_rows(*opened->reader), (rows_t{{0, 5}, {0.5, 6}}));
    EXPECT_EQ(opened->metrics.bytes_read, bytes.size());
}

// A list of empty structs costs nothing in the file whatever its length; its first channel, which
// has no record spec, already decides the failure, so reading stops there.
TEST(V2PullerTest, ChannelListOfEmptyStructsStopsAtItsFirstChannel) {
    const words s = {
        struct_pointer(0, 1, 0, 1),  struct_pointer(1, 2, 0, 3), list_pointer(2, 5, composite_elements, 0), 0, 0,
        composite_tag(2000000, 0, 0)};
    const std::string message = framed({s});

    const vx::owned_file file = stream_of(message);
    vx_metrics metrics{};
    Reader::Header header;
    make_V2Puller(file.get(), &metrics)->pull_header(header);
    ASSERT_EQ(header.channels.size(), 1u);
    EXPECT_EQ(header.channels[0].record_spec, "");
    try {
        open_reader("VX2" + message);
        ADD_FAILURE() << "built a reader";
    } catch (const exception& e) {
        EXPECT_STREQ(e.what(), "7: Bad record specification");
    }
}

// Hand-laid header messages the runtime or the layout refuses.
TEST(V2PullerTest, MalformedHeaderMessageFailsConstruction) {
    const std::string cut = "2: Unexpected end of file while reading";
    const std::string malformed = "6: Unrecognised file format";
    const std::uint64_t root = struct_pointer(0, 1, 0, 1);
    const std::uint64_t header = struct_pointer(1, 2, 0, 3);
    struct row {
        const char* what;
        std::string message;
        std::string failure;
    };
    // clang-format off
    const row rows[] = {
        {"nothing after the preamble", "", cut},
        {"cut inside the segment table", vxgen::le32(0), cut},
        {"segment longer than the file", vxgen::le32(0) + vxgen::le32(4) + vxgen::le64(root), cut},
        {"600 segments", vxgen::le32(599) + vxgen::le32(1), malformed},
        {"no segments", vxgen::le32(0xFFFFFFFF) + vxgen::le32(0), malformed},
        {"larger than the header limit", vxgen::le32(0) + vxgen::le32(0x200001), "6: The header is larger than 16 MB"},
        {"empty segment", framed({{}}), malformed},
        {"root is a list", framed({{list_pointer(0, 1, byte_elements, 0)}}), malformed},
        {"header beyond the segment", framed({{root, struct_pointer(1, 50, 4, 3)}}), malformed},
        {"far pointer to a missing segment", framed({{root, std::uint64_t{5} << 32 | 2}}), malformed},
        {"channel list of bits", framed({{root, header, list_pointer(2, 5, bit_elements, 3), 0, 0, 0b101}}), malformed},
        {"text without its NUL", framed({{root, header, 0, list_pointer(3, 5, byte_elements, 3), 0, 0x636261}}), malformed},
        {"text that is a struct", framed({{root, header, 0, struct_pointer(3, 5, 1, 0), 0, 0}}), malformed},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        try {
            open_reader("VX2" + r.message);
            ADD_FAILURE() << "built a reader";
        } catch (const exception& e) {
            EXPECT_EQ(e.what(), r.failure);
        }
    }
}

TEST(V2PullerTest, MalformedDataMessageEndsTheData) {
    const std::uint64_t root = struct_pointer(0, 1, 0, 1);
    struct row {
        const char* what;
        std::string message;
    };
    // clang-format off
    const row rows[] = {
        {"600 segments", vxgen::le32(599) + vxgen::le32(1)},
        {"data struct is a list", framed({{root, list_pointer(1, 2, byte_elements, 8), 0}})},
        {"payload is a struct", framed({{root, struct_pointer(1, 2, 1, 1), 0, struct_pointer(3, 4, 1, 0), 0}})},
        {"payload beyond the segment", framed({{root, struct_pointer(1, 2, 1, 1), 0, list_pointer(3, 4, byte_elements, 80)}})},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        vxgen::recording rec = basic_recording('2');
        const std::string bytes =
            vxgen::header_bytes(rec) + hand_chunk(0, "\x01\x02") + r.message + hand_chunk(0, "\x03");
        auto opened = open_reader(bytes);
        rows_t got;
        EXPECT_NO_THROW(got = all_rows(*opened->reader));
        EXPECT_EQ(got, (rows_t{{0, 1}, {0.5, 2}}));
    }
}

long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A chunk whose segment table claims more than is left of the file ends the data as a cut file
// does, without the runtime first taking memory for bytes that never come.
TEST(V2PullerTest, ChunkClaimingMoreThanTheFileTakesNoMemoryForIt) {
    const std::string claim = vxgen::le32(0) + vxgen::le32(60 << 17);  // one segment of 60 MB
    const std::string bytes =
        vxgen::header_bytes(basic_recording('2')) + hand_chunk(0, "\x01\x02") + claim + std::string(64, '\0');
    auto opened = open_reader(bytes);
    const long before = peak_rss_kb();
    rows_t got;
    EXPECT_NO_THROW(got = all_rows(*opened->reader));
    EXPECT_EQ(got, (rows_t{{0, 1}, {0.5, 2}}));
    EXPECT_LT(peak_rss_kb() - before, 16 * 1024);
}

// Pointers may share words, so reading a message can traverse more words than it holds. A last
// message whose payload overlaps its own structs is read from a file as from a pipe, where no
// size of the file is known to bound it.
TEST(V2PullerTest, LastMessageTraversingMoreThanItsBytesReadsAsFromAPipe) {
    words overlapping = hand_chunk_segment(0, "\x07");
    overlapping[3] = list_pointer(3, 0, byte_elements, 8 * static_cast<std::uint32_t>(overlapping.size()));
    const std::string bytes = vxgen::header_bytes(basic_recording('2')) + hand_chunk(0, "\x01") + framed({overlapping});

    auto from_file = open_reader(bytes);
    const rows_t rows = all_rows(*from_file->reader);
    EXPECT_EQ(rows.size(), 1 + 8 * overlapping.size());
    vx_metrics metrics{};
    const vxgen::piped_stream pipe(bytes);
    EXPECT_EQ(all_rows(*Reader::from(pipe.get(), &metrics, nullptr)), rows);
}

// Channel numbers are one signed byte here; only 0 to 11 have a value table.
TEST(V2PullerTest, ChannelNumbersOutsideTheTablesAreRefused) {
    struct row {
        std::int64_t number;
        int code;
    };
    for (const row r : {row{-1, 6}, row{12, 6}, row{-128, 6}, row{127, 6}, row{0, 0}, row{11, 0}}) {
        vxgen::recording rec = basic_recording('2');
        rec.channels[0].number = r.number;
        rec.output_spec = "{t},{ch[0]}";
        rec.chunks = {vxgen::chunk{r.number, "\x09", 0}};

        // The puller hands the number on sign-extended; refusing it is header derivation's part.
        const vx::owned_file file = stream_of(vxgen::header_bytes(rec).substr(3));
        vx_metrics metrics{};
        Reader::Header header;
        make_V2Puller(file.get(), &metrics)->pull_header(header);
        ASSERT_EQ(header.channels.size(), 1u);
        EXPECT_EQ(header.channels[0].number, r.number);

        int code = 0;
        rows_t got;
        try {
            got = all_rows(*open_reader(rec)->reader);
        } catch (const exception& e) {
            code = e.code();
        }
        EXPECT_EQ(code, r.code) << r.number;
        EXPECT_EQ(got, (code == 0 ? rows_t{{0, 9}} : rows_t{})) << r.number;
    }
}

// A number listed twice is refused while the header message is read, naming the number; the
// list is not copied past it, so a header claiming thousands of channels costs nothing.
TEST(V2PullerTest, ChannelListedTwiceIsRefused) {
    struct row {
        const char* what;
        std::vector<std::int64_t> numbers;
        std::string expected;       // what() of the reader's construction failure, "" when it builds
        bool puller_refuses;        // pull_header itself raises `expected`
        std::size_t channels_read;  // by pull_header before it returns or raises
    };
    // clang-format off
    const row rows[] = {
        {"distinct", {0, 3, 11}, "", false, 3},
        {"twice in a row", {0, 0}, "6: Channel 0 is listed twice", true, 1},
        {"apart", {2, 5, 7, 5}, "6: Channel 5 is listed twice", true, 3},
        {"twice, the first time last", {4, 11, 3, 11}, "6: Channel 11 is listed twice", true, 3},
        {"thousands alike", std::vector<std::int64_t>(4000, 0), "6: Channel 0 is listed twice", true, 1},
        // Derivation refuses a channel without a table whatever follows, so the list ends there.
        {"after a number without a table", {1, 12, 1}, "6: Unrecognised file format: channel 12 is outside 0-11", false, 2},
        {"twice without a table", {-3, -3}, "6: Unrecognised file format: channel -3 is outside 0-11", false, 1},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        vxgen::recording rec = basic_recording('2');
        rec.channels.clear();
        for (const std::int64_t number : r.numbers) rec.channels.push_back(vxgen::channel{number, 0, "", std::nullopt});
        rec.output_spec = "{t},{ch[0]}";
        rec.chunks = {vxgen::chunk{r.numbers.front(), std::string(1 << 20, '\x01'), 0}};
        EXPECT_EQ(construction_failure(rec), r.expected);

        const vx::owned_file file = stream_of(vxgen::header_bytes(rec).substr(3));
        vx_metrics metrics{};
        Reader::Header header;
        std::string refused;
        try {
            make_V2Puller(file.get(), &metrics)->pull_header(header);
        } catch (const exception& e) {
            refused = e.what();
        }
        EXPECT_EQ(refused, r.puller_refuses ? r.expected : "");
        EXPECT_EQ(header.channels.size(), r.channels_read);
    }
}

// Only this layout's texts can name more columns than the others' 65535 bytes allow; millions of
// them are refused before any is made.
TEST(V2PullerTest, OutputSpecificationOfTooManyColumnsIsRefused) {
    struct row {
        std::size_t columns;
        std::string expected;
    };
    const row rows[] = {
        {65536, ""},
        {65537, "10: Bad output specification: 65537 columns, at most 65536"},
        {2000000, "10: Bad output specification: 2000000 columns, at most 65536"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.columns);
        vxgen::recording rec = basic_recording('2');
        rec.output_spec = "{t}";
        for (std::size_t i = 1; i < r.columns; ++i) rec.output_spec += ",{t}";
        EXPECT_EQ(construction_failure(rec), r.expected);
    }
}

// The runtime reads a message whole before anything in it can be refused: a header message
// past its limit is refused from its segment table, before its bytes are read.
TEST(V2PullerTest, HeaderLargerThanItsLimitIsRefused) {
    constexpr std::size_t mb = 1024 * 1024;
    struct row {
        std::size_t comment_bytes;
        std::string expected;
    };
    const row rows[] = {
        {16 * mb - 4096, ""},
        {16 * mb, "6: The header is larger than 16 MB"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.comment_bytes);
        vxgen::recording rec = basic_recording('2');
        rec.comment = std::string(r.comment_bytes, '%');
        EXPECT_EQ(construction_failure(rec), r.expected);
    }
}

// A failing disk is code 3 wherever it fails, never the quiet end of the data.
TEST(V2PullerTest, ReadErrorIsCode3) {
    vxgen::recording r = basic_recording('2');
    r.chunks = {vxgen::chunk{0, "\x01\x02", 0}, vxgen::chunk{0, std::string(10000, '\x03'), 0}};
    const std::string bytes = vxgen::write(r);
    const std::size_t header = vxgen::header_size(r);
    std::string first;
    vxgen::append_chunk(first, '2', r.chunks[0]);

    struct row {
        const char* what;
        std::size_t fail_at;
        std::size_t rows_before;  // rows read before the failure; none: construction fails
        bool constructs;
    };
    const row rows[] = {
        {"inside the header", header - 5, 0, false},
        {"inside a segment table", header + first.size() + 3, 2, true},
        {"inside the second segment", bytes.size() - 100, 2, true},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        const vx::owned_file stream = failing_stream_of(bytes, c.fail_at);
        vx_metrics metrics{};
        try {
            auto reader = Reader::from(stream.get(), &metrics, nullptr);
            EXPECT_TRUE(c.constructs);
            for (std::size_t i = 0; i < c.rows_before; ++i) EXPECT_NE(reader->return_record(), nullptr);
            reader->return_record();
            ADD_FAILURE() << "the read error passed for the end of the data";
        } catch (const exception& e) {
            EXPECT_EQ(e.what(), read_error_what(EIO));
        }
        EXPECT_EQ(metrics.bytes_read, c.fail_at);
    }
}

}  // namespace
}  // namespace vxfr::testing

/*
 * Checks the vxgen writer byte for byte. Hand-written files for versions 1 and 3 come first, then
 * table-driven cases for header-length padding, chunk layouts, truncation, refused recordings and
 * file output. The last cases cover the bit packer, the little-endian helpers and the chunk
 * splitter that the writer builds on. Results are compared as hex strings so that a failing
 * expectation shows readable bytes.
 */
#include "tools/vxgen/vxgen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>

namespace vxgen {
namespace {

// Builds a byte string from values 0 to 255; each value is narrowed to char, so only its low eight
// bits count.
std::string bytes(std::initializer_list<unsigned> list) {
    std::string out;
    for (unsigned b : list) out += static_cast<char>(b);
    return out;
}

// Renders each byte as two uppercase hex digits and a space, so a failed EXPECT_EQ shows which
// byte differs; buf holds those three characters plus the terminator.
std::string hex(const std::string& s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

// Channels are given out of order: the mask lists them by number, and so must every
// per-channel field.
recording tiny_v1() {
    recording r;
    r.version = '1';
    r.info_byte = 7;
    r.info_number = -1;
    r.time_step = 0.25;
    r.start_time = 258;
    r.record_spec = "<u8";
    // Number, constant and spec lead each channel: number 3 comes first here, yet the header
    // writes channel 1's constant and spec first, in the order the mask 0x05 (bits 0 and 2) gives
    // them.
    r.channels = {{3, 0.5, "*2", {}}, {1, -1.0, "+1", {}}};
    r.output_spec = "{t}";
    // Chunks are {channel, payload, offset}; version 1 writes no offset, only a channel byte and a
    // 16-bit length, so the empty chunk of channel 1 takes three bytes.
    r.chunks = {{3, bytes({0x01, 0x02}), 0}, {1, "", 0}};
    return r;
}

TEST(VxgenWrite, Version1MatchesHandWrittenBytes) {
    // In version 1 the start time 258 = 0x0102 takes eight bytes as 02 01 ..., the info number
    // only two, and each string carries a 16-bit length ahead of its bytes.
    const std::string header = bytes({
        'V',  'X',  '1',  0x00, 0x00,                         // unused
        0x05,                                                 // mask: channels 1 and 3
        0x07,                                                 // info byte
        0xFF, 0xFF,                                           // info number -1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x3F,       // time step 0.25
        0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,       // start time 258
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF,       // constant of channel 1: -1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,       // constant of channel 3: 0.5
        0x03, 0x00, '<',  'u',  '8',  0x02, 0x00, '+',  '1',  // channel 1
        0x02, 0x00, '*',  '2',                                // channel 3
        0x03, 0x00, '{',  't',  '}',  0x00, 0x00,             // empty comment
    });
    const std::string chunks = bytes({
        0x02, 0x02, 0x00, 0x01, 0x02,  // channel 3 travels as byte 2
        0x00, 0x00, 0x00,              // channel 1, empty payload
    });
    EXPECT_EQ(hex(write(tiny_v1())), hex(header + chunks));
    // header_size counts everything before the first chunk, so here it is the whole hand-written
    // header.
    EXPECT_EQ(header_size(tiny_v1()), header.size());
}

recording tiny_v3() {
    recording r;
    r.version = '3';
    r.info_byte = 1;
    r.info_number = -2;
    r.start_time = 5;
    r.time_offset = 0.5;
    r.time_step = 1.0;
    r.record_spec = "<u8";
    // Version 3 wants channels numbered by position, 0 then 1; their constants are set here but
    // never written.
    r.channels = {{0, 9.0, "*2", {}}, {1, 0.0, "", {}}};
    r.output_spec = "{t}";
    r.comment = "c";
    r.chunks = {{1, bytes({1, 2, 3, 4, 5}), 9}};
    return r;
}

TEST(VxgenWrite, Version3MatchesHandWrittenBytes) {
    // H counts from the info byte to the end of the comment: 1 + 8 + 1 + 8 + 8 + 8 for the fixed
    // fields and 5 + 4 + 2 + 5 + 3 for the five length-prefixed strings, 53 in all.
    const std::string header = bytes({
        'V',  'X',  '3',  53,   0x00,                    // H: bytes after this field up to the comment
        0x01,                                            // info byte
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // info number -2
        0x02,                                            // channel count
        0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // start time 5
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,  // time offset 0.5
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // time step 1
        0x03, 0x00, '<',  'u',  '8',                     // (constants are not stored)
        0x02, 0x00, '*',  '2',  0x00, 0x00, 0x03, 0x00, '{', 't',
        '}',  0x01, 0x00, 'c',  0,    0,    0,    0,    0,   0,  // (3 - 53) mod 8 = 6: the chunk starts at 64
    });
    // A version-3 chunk head is 16 bytes (channel and length in 32 bits each, offset in 64); 16 +
    // 5 payload bytes are padded to 24.
    const std::string chunk = bytes({
        0x01, 0x00, 0x00, 0x00,                          // channel 1
        0x05, 0x00, 0x00, 0x00,                          // payload length
        0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // offset
        0x01, 0x02, 0x03, 0x04, 0x05, 0x00, 0x00, 0x00,  // payload and padding
    });
    EXPECT_EQ(hex(write(tiny_v3())), hex(header + chunk));
    // The header ends at 5 + 53 = 58, and its padding brings the first chunk to 64, a multiple of
    // 8.
    EXPECT_EQ(header_size(tiny_v3()), 64u);
}

TEST(VxgenWrite, PreambleBytesAreWrittenAsGiven) {
    struct row {
        char version;
        const char* magic;
    };
    static const row rows[] = {{'4', "VX"}, {'A', "VX"}, {'3', "XV"}, {'3', "V"}, {'3', ""}};
    // substr(3) drops "VX3"; the padding is computed from H and not from where the header really
    // ends, so a shorter or longer magic leaves the remaining bytes unchanged.
    const std::string reference = write(tiny_v3());
    for (const row& c : rows) {
        SCOPED_TRACE(std::string(1, c.version) + " " + c.magic);
        recording r = tiny_v3();
        r.version = c.version;
        r.magic = c.magic;
        // Everything but the preamble keeps the version-3 layout.
        EXPECT_EQ(write(r), c.magic + std::string(1, c.version) + reference.substr(3));
    }
}

TEST(VxgenWrite, HeaderPaddingFollowsTheLengthField) {
    // No channels and empty specs leave H = 40 + the comment's length, so the comment moves the
    // padding through its cases.
    struct row {
        std::size_t comment_length;
        // When set, this replaces the computed H both in the file and in the padding arithmetic.
        std::optional<std::uint16_t> header_length;
        unsigned written_h;
        // Expected file size: 5 + H + (3 − H) mod 8 when H is the real length, e.g. H = 44 gives 5
        // + 44 + 7 = 56.
        std::size_t header_size;
    };
    // clang-format off
    static const row rows[] = {
        {0, {}, 40, 48},       // H = 40: 3 bytes of padding
        {3, {}, 43, 48},       // H = 43: none
        {4, {}, 44, 56},       // H = 44: 7
        {11, {}, 51, 56},      // H = 51: none
        {0, 3, 3, 45},         // overridden H = 3: none, whatever the real length
        {0, 4, 4, 52},         // H = 4: 7
        {0, 11, 11, 45},       // H = 11: none
        {0, 0, 0, 48},         // H = 0: 3
        {0, 65535, 65535, 49}, // (3 - 65535) in 16 bits is 4
    };
    // clang-format on
    for (const row& c : rows) {
        SCOPED_TRACE(std::to_string(c.comment_length) + "/" + std::to_string(c.written_h));
        recording r;
        r.comment = std::string(c.comment_length, 'x');
        r.header_length = c.header_length;
        const std::string out = write(r);
        ASSERT_EQ(out.size(), c.header_size);
        EXPECT_EQ(header_size(r), c.header_size);
        // H sits at bytes 3 and 4, right after the magic and the version byte.
        EXPECT_EQ(out.substr(3, 2), le16(static_cast<std::uint16_t>(c.written_h)));
        // The comment is the last header field, so it ends 40 + its length past the H field,
        // whatever H is written.
        const std::size_t end_of_comment = 5 + 40 + c.comment_length;
        EXPECT_EQ(out.substr(end_of_comment - c.comment_length, c.comment_length), r.comment);
        // With no chunks, the file ends in the header padding, which must be all zeros.
        EXPECT_EQ(out.substr(end_of_comment), std::string(c.header_size - end_of_comment, '\0'));
    }
}

TEST(VxgenWrite, ChunksArePaddedToEightBytesInVersion3Only) {
    struct row {
        char version;
        std::size_t payload;
        std::size_t chunk_bytes;
    };
    // clang-format off
    static const row rows[] = {
        {'3', 0, 16}, {'3', 1, 24}, {'3', 5, 24}, {'3', 8, 24}, {'3', 9, 32},
        {'4', 5, 24}, {'1', 0, 3},  {'1', 5, 8},  {'1', 65535, 65538},
    };
    // clang-format on
    for (const row& c : rows) {
        SCOPED_TRACE(std::string(1, c.version) + " " + std::to_string(c.payload));
        recording r;
        r.version = c.version;
        // Version 1 accepts channel numbers 1 to 8, and version 3 wants each number to equal its
        // position, so each version gets one channel it can store; the chunk names channel 1 in
        // every row.
        r.channels = {{c.version == '1' ? 1 : 0, 0.0, "", {}}};
        r.chunks = {{1, std::string(c.payload, '\xAB'), 0}};
        const std::string out = write(r);
        const std::size_t start = header_size(r);
        ASSERT_EQ(out.size(), start + c.chunk_bytes);
        // The payload follows a 3-byte head in version 1 and a 16-byte head otherwise; e.g.
        // version 3 with 9 bytes gives 16 + 9 = 25, padded to 32.
        const std::size_t payload_at = start + (c.version == '1' ? 3 : 16);
        EXPECT_EQ(out.substr(payload_at, c.payload), std::string(c.payload, '\xAB'));
        EXPECT_EQ(out.substr(payload_at + c.payload), std::string(out.size() - payload_at - c.payload, '\0'));
    }
}

TEST(VxgenWrite, Version1ChunkChannelByteIsNumberMinusOne) {
    struct row {
        std::int64_t channel;
        unsigned byte;
    };
    // The byte is the number minus one kept to eight bits, so 0 wraps to 0xFF and 256 also lands
    // on 0xFF; append_chunk itself refuses neither.
    static const row rows[] = {{1, 0x00}, {3, 0x02}, {8, 0x07}, {0, 0xFF}, {256, 0xFF}};
    for (const row& c : rows) {
        SCOPED_TRACE(c.channel);
        std::string out;
        // Appends to out, which starts empty here, so out holds exactly this one chunk: channel
        // byte, 16-bit length 1, then 'z'.
        append_chunk(out, '1', chunk{c.channel, "z", 0});
        EXPECT_EQ(hex(out), hex(bytes({c.byte, 0x01, 0x00, 'z'})));
    }
}

TEST(VxgenWrite, TruncateAtCutsTheFinishedFile) {
    const std::string whole = write(tiny_v3());
    // Cut points run from none and zero through the header and the chunk to beyond the end of the
    // file.
    static const std::optional<std::size_t> rows[] = {{}, 0, 2, 64, 70, whole.size(), whole.size() + 10};
    for (const auto& at : rows) {
        SCOPED_TRACE(at ? std::to_string(*at) : "none");
        recording r = tiny_v3();
        r.truncate_at = at;
        // A cut past the end yields the whole file and never adds bytes.
        const std::size_t expected = at ? std::min(*at, whole.size()) : whole.size();
        EXPECT_EQ(write(r), whole.substr(0, expected));
    }
}

TEST(VxgenWrite, WhatTheLayoutCannotHoldIsRefused) {
    struct row {
        const char* what;
        void (*spoil)(recording&);
    };
    // Each row spoils tiny_v1 (channels 3 and 1, chunks for 3 and 1) in one way its layout cannot
    // store: the 8 mask bits for channels 1 to 8, one byte for a chunk's channel minus one, 16-bit
    // lengths, a one-byte channel count and a 16-bit H; the v2 rows refuse 128 and -129, just
    // outside -128..127.
    static const row rows[] = {
        {"v1 channel 0", [](recording& r) { r.channels[0].number = 0; }},
        {"v1 channel 9", [](recording& r) { r.channels[0].number = 9; }},
        {"v1 channel twice", [](recording& r) { r.channels[0].number = 1; }},
        {"v1 chunk channel 257", [](recording& r) { r.chunks[0].channel = 257; }},
        {"v1 chunk of 65536 bytes", [](recording& r) { r.chunks[0].payload.assign(65536, 'x'); }},
        {"v1 string of 65536 bytes", [](recording& r) { r.comment.assign(65536, 'x'); }},
        {"v3 channel numbered off its position", [](recording& r) { r.version = '3'; }},
        {"v3 256 channels",
         [](recording& r) {
             r.version = '3';
             r.channels.clear();
             for (int i = 0; i < 256; ++i) r.channels.push_back({i, 0.0, "", {}});
         }},
        {"v3 header too long for H",
         [](recording& r) {
             r.version = '3';
             r.channels = {};
             // With no channels, H would be 40 + 65535, beyond the 65535 that the 16-bit field
             // holds.
             r.comment.assign(65535, 'x');
         }},
        {"v3 negative chunk channel",
         [](recording& r) {
             r.version = '3';
             r.channels = {};
             r.chunks[0].channel = -1;
         }},
        {"v2 channel 128",
         [](recording& r) {
             r.version = '2';
             r.channels[0].number = 128;
         }},
        {"v2 channel -129 in a header without channel list",
         [](recording& r) {
             r.version = '2';
             r.channels[0].number = -129;
             r.v2_header_struct = {4, 0};
         }},
        {"v2 chunk channel -129",
         [](recording& r) {
             r.version = '2';
             r.chunks[0].channel = -129;
         }},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        recording r = tiny_v1();
        // Only that one change is made; tiny_v1 itself writes without error, as the first test
        // shows.
        c.spoil(r);
        EXPECT_THROW(write(r), std::invalid_argument);
    }
}

TEST(VxgenWrite, HeaderLengthOverrideAllowsAnOverlongHeader) {
    recording r;
    r.comment.assign(65535, 'x');
    // With H given, the length check is skipped, and padding is (3 − 3) mod 8 = 0, so the file is
    // exactly the header bytes.
    r.header_length = 3;
    EXPECT_EQ(write(r).size(), 5 + 40 + 65535u);
}

TEST(VxgenWrite, WriteFileStoresTheBytesAndReportsFailure) {
    const auto path = std::filesystem::temp_directory_path() / "vxgen_test_write_file.vx";
    write_file(tiny_v3(), path.string());
    std::string stored(std::filesystem::file_size(path), '\0');
    std::ifstream(path, std::ios::binary).read(stored.data(), static_cast<std::streamsize>(stored.size()));
    // Removed before comparing, so a failed expectation leaves no file behind.
    std::filesystem::remove(path);
    EXPECT_EQ(stored, write(tiny_v3()));
    // The target lies below a folder that does not exist, so the file cannot be created, and
    // write_file reports this with runtime_error.
    EXPECT_THROW(write_file(tiny_v3(), (path / "no" / "such" / "dir").string()), std::runtime_error);
}

TEST(VxgenPack, FieldsGoLeastSignificantBitFirst) {
    struct row {
        const char* what;
        // Each field is {width, value}, and its bits are placed above the bits already packed.
        std::vector<std::pair<unsigned, std::uint64_t>> fields;
        std::string expected;
    };
    // clang-format off
    const row rows[] = {
        {"one byte", {{8, 0xA5}}, bytes({0xA5})},
        {"two nibbles", {{4, 0x1}, {4, 0x2}}, bytes({0x21})},
        {"3 + 5 bits", {{3, 0b101}, {5, 0b11001}}, bytes({0xCD})},
        {"12 + 4 bits", {{12, 0xABC}, {4, 0x5}}, bytes({0xBC, 0x5A})},
        {"negative 12-bit", {{12, static_cast<std::uint64_t>(-5)}, {4, 0}}, bytes({0xFB, 0x0F})},
        {"bits above the width", {{4, 0xF3}, {4, 0}}, bytes({0x03})},
        {"zero width", {{0, 0xFF}, {8, 0x11}}, bytes({0x11})},
        {"64 bits", {{64, 0x0123456789ABCDEF}}, bytes({0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01})},
        {"64 bits across bytes", {{4, 0xF}, {64, 0x8000000000000001}, {4, 0}},
         bytes({0x1F, 0, 0, 0, 0, 0, 0, 0, 0x08})},
        {"57 bits after 7", {{7, 0}, {57, (std::uint64_t{1} << 56) | 1}}, bytes({0x80, 0, 0, 0, 0, 0, 0, 0x80})},
        {"nothing", {}, ""},
    };
    // clang-format on
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        // E.g. 3 + 5 bits: 101 fills bits 0–2 and 11001 fills bits 3–7, giving 11001101 = 0xCD; in
        // the 57-bit row, bit 0 lands at bit 7 and bit 56 at bit 63, making both end bytes 0x80.
        EXPECT_EQ(hex(pack(c.fields)), hex(c.expected));
    }
}

TEST(VxgenPack, RefusesPartialBytesAndOverwideFields) {
    // 7 bits and 8 + 1 bits leave a partial byte; 65 + 7 adds up to whole bytes, so only the width
    // is refused there.
    const std::vector<std::pair<unsigned, std::uint64_t>> rows[] = {{{7, 1}}, {{8, 1}, {1, 0}}, {{65, 0}, {7, 0}}};
    for (const auto& fields : rows) EXPECT_THROW(pack(fields), std::invalid_argument);
}

TEST(VxgenBytes, NumbersAreLittleEndian) {
    struct row {
        std::string got;
        std::string expected;
    };
    const row rows[] = {
        {le16(0x1234), bytes({0x34, 0x12})},
        {le32(0x89ABCDEF), bytes({0xEF, 0xCD, 0xAB, 0x89})},
        {le64(0x0102030405060708), bytes({8, 7, 6, 5, 4, 3, 2, 1})},
        {f64(1.0), bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
        {f64(-0.0), bytes({0, 0, 0, 0, 0, 0, 0, 0x80})},
        {f64(-2.5), bytes({0, 0, 0, 0, 0, 0, 0x04, 0xC0})},
    };
    // f64 stores the IEEE-754 double's bits little-endian: 1.0 is 0x3FF0000000000000, and -0.0
    // differs from 0.0 only in the sign bit.
    for (const row& c : rows) EXPECT_EQ(hex(c.got), hex(c.expected));
}

TEST(VxgenSplit, ChunksCoverThePayloadInOrder) {
    struct row {
        std::size_t payload;
        std::size_t chunk_size;
        std::vector<std::size_t> lengths;
    };
    static const row rows[] = {
        {10, 4, {4, 4, 2}}, {8, 4, {4, 4}}, {3, 10, {3}}, {0, 4, {}}, {5, 1, {1, 1, 1, 1, 1}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(std::to_string(c.payload) + "/" + std::to_string(c.chunk_size));
        std::string payload;
        for (std::size_t i = 0; i < c.payload; ++i) payload += static_cast<char>('a' + i);
        // Channel 6 goes on every chunk, and each chunk's offset is where its payload starts in
        // the whole; e.g. 10 bytes split by 4 give offsets 0, 4, 8 and lengths 4, 4, 2.
        const std::vector<chunk> chunks = split_into_chunks(6, payload, c.chunk_size);
        ASSERT_EQ(chunks.size(), c.lengths.size());
        std::size_t at = 0;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].channel, 6);
            EXPECT_EQ(chunks[i].offset, at);
            EXPECT_EQ(chunks[i].payload, payload.substr(at, c.lengths[i]));
            at += c.lengths[i];
        }
    }
    // A chunk size of zero throws invalid_argument instead of yielding chunks.
    EXPECT_THROW(split_into_chunks(0, "abc", 0), std::invalid_argument);
}

}  // namespace
}  // namespace vxgen

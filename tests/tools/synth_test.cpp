/*
 * Tests synth, which streams a synthetic recording as header and chunked payload through a
 * callback, and synth_header, which builds the header from synth_options. walk_chunks decodes the
 * chunk stream by its own rules for version 1 and for later versions, so each channel's payload
 * can be checked against the record count, the record size and the spec's markers and padding.
 * Further cases check that equal seeds give equal data, that pieces stay bounded in size, the
 * default processing, output and comment texts, and that bad options throw std::invalid_argument.
 */
#include "tools/vxgen/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

namespace vxgen {
namespace {

// Joins every piece into one string; when pieces is given, each piece's size is kept so streaming
// bounds can be checked.
std::string synth_to_string(const synth_options& o, std::vector<std::size_t>* pieces = nullptr) {
    std::string out;
    synth(o, [&](std::string_view piece) {
        out += piece;
        if (pieces) pieces->push_back(piece.size());
    });
    return out;
}

// Reads bytes from the highest address down: bytes 34 12 with a count of 2 give 0x12, then 0x1234;
// s.at throws when the data runs short.
std::uint64_t read_le(const std::string& s, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s.at(at + static_cast<std::size_t>(i)));
    return v;
}

struct walked_chunk {
    std::int64_t channel;
    // Stays 0 for version 1, whose chunks carry no offset.
    std::uint64_t offset;
    std::string payload;
};

// Reads the chunk stream back the way a reader would, independently of the writer's code.
std::vector<walked_chunk> walk_chunks(const std::string& file, std::size_t at, char version) {
    std::vector<walked_chunk> chunks;
    while (at < file.size()) {
        if (version == '1') {
            // A version 1 chunk has a 3-byte head, one channel byte and a 2-byte length; the
            // stored byte plus one is the channel, so a stored 0 reads as 1 and 0xFF wraps to 0.
            const auto channel = static_cast<std::int64_t>((read_le(file, at, 1) + 1) & 0xFF);
            const std::size_t length = read_le(file, at + 1, 2);
            chunks.push_back({channel, 0, file.substr(at + 3, length)});
            at += 3 + length;
        } else {
            EXPECT_EQ(at % 8, 0u) << "chunks start on 8-byte boundaries";
            // Later versions use a 16-byte head: 4-byte channel, 4-byte length, 8-byte offset.
            const std::size_t length = read_le(file, at + 4, 4);
            chunks.push_back({static_cast<std::int64_t>(read_le(file, at, 4)), read_le(file, at + 8, 8),
                              file.substr(at + 16, length)});
            // Payloads are padded to a multiple of 8: a length of 9 takes 16 bytes, 16 stays 16
            // and 0 stays 0.
            at += 16 + (length + 7) / 8 * 8;
        }
    }
    EXPECT_EQ(at, file.size()) << "the last chunk is whole";
    return chunks;
}

TEST(VxgenSynth, WritesEveryRecordOfEveryChannelInTurn) {
    struct row {
        char version;
        unsigned channels;
        const char* record_spec;
        std::size_t record_bytes;
        std::uint64_t records;
        std::size_t chunk_bytes;
    };
    // record_bytes is the size of one record: "<u8,0xA5:s24:z32:p8" is 1+3+4+1 = 9 and
    // "<u8,0xA5:s12:u12:p8,0" is 1+3+1 = 5. 70000 one-byte records exceed a 65535-byte chunk, so
    // two chunks are needed; 0 records give none.
    static const row rows[] = {
        {'3', 2, "<s16:u16", 4, 1000, 4096},
        {'3', 3, "<u8,0xA5:s24:z32:p8", 9, 333, 64},  // records run on across chunks
        {'4', 12, "<u8,0x5A:f64", 9, 50, 7},
        {'1', 8, "<u8,0xA5:s12:u12:p8,0", 5, 100, 16},
        {'1', 1, "<u8", 1, 70000, 65535},
        {'3', 1, "<u8", 1, 0, 16},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(std::string(1, c.version) + " " + c.record_spec);
        synth_options o;
        o.version = c.version;
        o.channels = c.channels;
        o.record_spec = c.record_spec;
        o.records = c.records;
        o.chunk_bytes = c.chunk_bytes;
        const std::string file = synth_to_string(o);
        const std::string header = header_bytes(synth_header(o));
        ASSERT_EQ(file.substr(0, header.size()), header);

        const std::vector<walked_chunk> chunks = walk_chunks(file, header.size(), c.version);
        std::map<std::int64_t, std::string> payloads;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            // Chunks take channels in turn, chunk i going to channel i mod channels; version 1
            // adds 1, so with 3 channels chunks go 1, 2, 3, 1, and so on.
            const std::int64_t expected_channel = static_cast<std::int64_t>(i % c.channels) + (c.version == '1');
            ASSERT_EQ(chunks[i].channel, expected_channel) << "chunk " << i;
            ASSERT_LE(chunks[i].payload.size(), c.chunk_bytes);
            if (c.version != '1') {
                // The offset must equal the bytes that channel already received, so offsets count
                // per channel.
                ASSERT_EQ(chunks[i].offset, payloads[chunks[i].channel].size());
            }
            payloads[chunks[i].channel] += chunks[i].payload;
        }
        // With zero records no channel receives a chunk at all.
        EXPECT_EQ(payloads.size(), c.records ? c.channels : 0u);
        for (const auto& [channel, payload] : payloads) {
            ASSERT_EQ(payload.size(), c.records * c.record_bytes) << "channel " << channel;
            // Markers and padding hold their fixed values in every record; the data varies.
            for (std::size_t at = 0; at < payload.size(); at += c.record_bytes) {
                const auto first = static_cast<unsigned char>(payload[at]);
                if (c.record_spec == std::string("<u8,0xA5:s24:z32:p8")) {
                    ASSERT_EQ(first, 0xA5);
                    // The p8 pad is the ninth byte, after 1+3+4 bytes of marker and data.
                    ASSERT_EQ(payload[at + 8], '\0');
                } else if (c.record_spec == std::string("<u8,0x5A:f64")) {
                    ASSERT_EQ(first, 0x5A);
                    double v = 0;
                    std::memcpy(&v, payload.data() + at + 1, 8);
                    // Generated f64 values must be finite and at most 1000 in magnitude.
                    ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1000.0) << v;
                } else if (c.record_spec == std::string("<u8,0xA5:s12:u12:p8,0")) {
                    ASSERT_EQ(first, 0xA5);
                    ASSERT_EQ(payload[at + 4], '\0');
                }
            }
            // The payload must not be one repeated byte; payload[0] is read only when a byte
            // exists.
            EXPECT_NE(std::count(payload.begin(), payload.end(), payload.empty() ? '\0' : payload[0]),
                      static_cast<std::ptrdiff_t>(payload.size()));
        }
    }
}

TEST(VxgenSynth, SameSeedSameData) {
    synth_options a;
    a.records = 500;
    synth_options b = a;
    synth_options other = a;
    // b keeps a's default seed, while other differs only in its seed.
    other.seed = 2;
    const std::size_t header = header_bytes(synth_header(a)).size();
    ASSERT_EQ(header, header_bytes(synth_header(other)).size());
    EXPECT_EQ(synth_to_string(a), synth_to_string(b));
    // Headers are equally long, so cutting at that size compares only the payloads of the two
    // seeds.
    EXPECT_NE(synth_to_string(a).substr(header), synth_to_string(other).substr(header));
}

TEST(VxgenSynth, StreamsInBoundedPieces) {
    synth_options o;
    o.records = 400000;  // 3.2 MB of payload
    std::vector<std::size_t> pieces;
    const std::string file = synth_to_string(o, &pieces);
    EXPECT_GT(pieces.size(), 2u);
    // No piece may exceed 1 MiB (1048576 bytes) plus one chunk plus 64 bytes.
    EXPECT_LE(*std::max_element(pieces.begin(), pieces.end()), (std::size_t{1} << 20) + o.chunk_bytes + 64);
    EXPECT_GT(file.size(), 3'200'000u);
}

TEST(VxgenSynth, DefaultSpecsCoverEveryValue) {
    struct row {
        char version;
        unsigned channels;
        const char* record_spec;
        const char* processing;
        const char* output;
        const char* names;
    };
    // clang-format off
    static const row rows[] = {
        {'3', 2, "<s16:u16", "*0.001:*0.001", "{t:.6f},{ch0[0]},{ch0[1]},{ch1[0]},{ch1[1]}",
         "% Time, ch0_0, ch0_1, ch1_0, ch1_1\r\n"},
        {'1', 2, "<u8,1:p8:f32", "*0.001", "{t:.6f},{ch1[0]},{ch2[0]}", "% Time, ch1_0, ch2_0\r\n"},
        {'3', 11, "<u8", "*0.001", "{t:.6f},{ch0[0]},{ch1[0]},{ch2[0]},{ch3[0]},{ch4[0]},{ch5[0]},{ch6[0]},"
                                   "{ch7[0]},{ch8[0]},{ch9[0]}",
         "% Time, ch0_0, ch1_0, ch2_0, ch3_0, ch4_0, ch5_0, ch6_0, ch7_0, ch8_0, ch9_0\r\n"},
    };
    // clang-format on
    for (const row& c : rows) {
        SCOPED_TRACE(c.output);
        synth_options o;
        o.version = c.version;
        o.channels = c.channels;
        o.record_spec = c.record_spec;
        const recording r = synth_header(o);
        ASSERT_EQ(r.channels.size(), c.channels);
        for (const channel& ch : r.channels) EXPECT_EQ(ch.processing_spec, c.processing);
        // Version 1 names channels from 1, and with 11 channels the output and names list only ch0
        // to ch9.
        EXPECT_EQ(r.output_spec, c.output);
        EXPECT_TRUE(r.comment.ends_with(c.names)) << r.comment;
        // An "% Acquired " line must come before the final names line, which ends in CRLF.
        EXPECT_NE(r.comment.find("\r\n% Acquired "), std::string::npos);
    }
}

// Each row changes one field of default options: no channels or 256, more than 8 channels or a
// 65536-byte chunk in version 1 (whose length field has 2 bytes), a zero chunk, a record that is
// not whole bytes, an empty record, or a spec without the leading "<".
TEST(VxgenSynth, RefusesOptionsItCannotWrite) {
    struct row {
        const char* what;
        void (*spoil)(synth_options&);
    };
    static const row rows[] = {
        {"no channels", [](synth_options& o) { o.channels = 0; }},
        {"256 channels", [](synth_options& o) { o.channels = 256; }},
        {"9 version-1 channels", [](synth_options& o) { o.version = '1', o.channels = 9; }},
        {"version-1 chunk of 65536", [](synth_options& o) { o.version = '1', o.chunk_bytes = 65536; }},
        {"chunk of 0", [](synth_options& o) { o.chunk_bytes = 0; }},
        {"partial byte", [](synth_options& o) { o.record_spec = "<u7"; }},
        {"empty record", [](synth_options& o) { o.record_spec = "<p0"; }},
        {"unreadable spec", [](synth_options& o) { o.record_spec = "u8"; }},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        synth_options o;
        c.spoil(o);
        EXPECT_THROW(synth_header(o), std::invalid_argument);
    }
}

}  // namespace
}  // namespace vxgen

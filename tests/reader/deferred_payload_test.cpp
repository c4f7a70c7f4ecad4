// Chunks left in the file while a faster channel waits for the others: the rows are those of a
// reader that holds every byte (the same recording read as standard input, which cannot seek),
// and the faster channel's queue stays small. A file is read again by position; a stream without
// a file descriptor seeks there and back.

#include "reader/reader_pull.h"
#include "tests/reader/reader_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vxfr::testing {
namespace {

using rows_t = std::vector<std::vector<double>>;

struct channel_plan {
    std::uint64_t records;
    std::size_t chunk_bytes;
};

// Records of "<u16:s8:u8" (4 bytes) holding their index and channel, so that a record paired
// with the wrong one shows in the rows.
std::string payload_of(std::int64_t channel, std::uint64_t records) {
    std::string payload;
    payload.reserve(records * 4);
    for (std::uint64_t i = 0; i < records; ++i)
        payload += vxgen::pack({{16, i & 0xFFFF}, {8, static_cast<std::uint64_t>(channel)}, {8, (i >> 16) & 0xFF}});
    return payload;
}

// Channels numbered as the version wants them, their chunks interleaved at random (each
// channel's own chunks stay in order).
vxgen::recording recording_of(char version, const std::vector<channel_plan>& plans, std::mt19937& random) {
    vxgen::recording r;
    r.version = version;
    r.time_step = 0.5;
    r.record_spec = "<u16:s8:u8";
    r.output_spec = "{n}";
    const std::int64_t first = version == '1' ? 1 : 0;
    std::vector<std::vector<vxgen::chunk>> per_channel;
    for (std::size_t c = 0; c < plans.size(); ++c) {
        const std::int64_t number = first + static_cast<std::int64_t>(c);
        r.channels.push_back(vxgen::channel{number, 0, "*1:*1:+0", std::nullopt});
        r.output_spec += ",{ch" + std::to_string(number) + "[0]},{ch" + std::to_string(number) + "[1]},{ch" +
                         std::to_string(number) + "[2]}";
        const std::string payload = payload_of(number, plans[c].records);
        per_channel.push_back(vxgen::split_into_chunks(number, payload, plans[c].chunk_bytes));
        // Version 2 also puts some payloads in a second segment of their message.
        if (version == '2')
            for (vxgen::chunk& chunk : per_channel.back())
                if (random() % 4 == 0) chunk.v2_struct = {2, 2};
    }
    std::vector<std::size_t> next(plans.size(), 0);
    for (;;) {
        std::vector<std::size_t> open;
        for (std::size_t c = 0; c < plans.size(); ++c)
            if (next[c] < per_channel[c].size()) open.push_back(c);
        if (open.empty()) break;
        const std::size_t c = open[random() % open.size()];
        r.chunks.push_back(per_channel[c][next[c]++]);
    }
    return r;
}

struct pulled {
    rows_t rows;
    std::size_t largest_queue = 0;  // capacity of the largest channel queue at the end
    std::uint64_t bytes_read = 0;
};

pulled pull_all(std::FILE* input) {
    vx_metrics metrics{};
    const std::unique_ptr<Reader> reader = Reader::from(input, &metrics, nullptr);
    pulled result;
    result.rows = all_rows(*reader);
    for (const Parsed& state : dynamic_cast<ReaderPull&>(*reader).parsed)
        result.largest_queue = std::max(result.largest_queue, state.queue.capacity());
    result.bytes_read = metrics.bytes_read;
    return result;
}

struct pulled_ways {
    pulled from_file;    // chunks may stay in the file and are read by position
    pulled from_memory;  // chunks may stay in the stream, which seeks to them and back
    pulled from_stream;  // standard input: no chunk stays behind
};

pulled_ways read_every_way(const vxgen::recording& recording) {
    char path[] = "/tmp/vx-deferred-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::close(fd);
    vxgen::write_file(recording, path);

    pulled_ways ways;
    {
        const vx::owned_file file(std::fopen(path, "rb"));
        // The buffer the conversions give their inputs, so that a seek would refill a large one.
        std::vector<char> read_buffer(input_buffer_bytes);
        std::setvbuf(file.get(), read_buffer.data(), _IOFBF, read_buffer.size());
        ways.from_file = pull_all(file.get());
    }
    ways.from_memory = pull_all(stream_without_descriptor_of(vxgen::write(recording)).get());
    if (std::freopen(path, "rb", stdin) == nullptr) throw std::runtime_error("freopen failed");
    ways.from_stream = pull_all(stdin);
    std::remove(path);
    EXPECT_EQ(ways.from_file.bytes_read, ways.from_stream.bytes_read);
    EXPECT_EQ(ways.from_memory.bytes_read, ways.from_stream.bytes_read);
    EXPECT_TRUE(ways.from_file.rows == ways.from_stream.rows) << "the rows from the file differ";
    EXPECT_TRUE(ways.from_memory.rows == ways.from_stream.rows) << "the rows from memory differ";
    return ways;
}

TEST(DeferredPayload, SkewedChannelsGiveTheSameRowsFromLittleMemory) {
    std::mt19937 random(7);
    for (const char version : {'1', '2', '3'}) {
        SCOPED_TRACE(std::string("version ") + version);
        // Channel 1 records 800 times as often as channel 0: 8 MB wait for channel 0's records.
        const vxgen::recording skewed = recording_of(version, {{2500, 4000}, {2000000, 4000}}, random);
        const pulled_ways ways = read_every_way(skewed);
        ASSERT_EQ(ways.from_file.rows.size(), 2500u);
        // The stream had to hold nearly all of the faster channel; the seekable ones about 1 MiB of it.
        EXPECT_GT(ways.from_stream.largest_queue, std::size_t{6} << 20);
        EXPECT_LT(ways.from_file.largest_queue, std::size_t{3} << 20);
        EXPECT_LT(ways.from_memory.largest_queue, std::size_t{3} << 20);
    }
}

TEST(DeferredPayload, ChunksLeftInTheFileAreReadBackInOrder) {
    std::mt19937 random(5);
    for (const char version : {'1', '2', '3'}) {
        SCOPED_TRACE(std::string("version ") + version);
        // Every chunk of the second channel comes before the first channel's: all but about 1 MiB
        // of it waits in the file, and every row after that needs a chunk read back from there.
        vxgen::recording ahead = recording_of(version, {{500000, 4000}, {500000, 4000}}, random);
        const std::int64_t second = ahead.channels[1].number;
        std::stable_partition(ahead.chunks.begin(), ahead.chunks.end(),
                              [&](const vxgen::chunk& chunk) { return chunk.channel == second; });
        const pulled_ways ways = read_every_way(ahead);
        EXPECT_EQ(ways.from_file.rows.size(), 500000u);
        EXPECT_LT(ways.from_file.largest_queue, std::size_t{3} << 20);
        EXPECT_LT(ways.from_memory.largest_queue, std::size_t{3} << 20);
    }
}

TEST(DeferredPayload, RandomRecordingsGiveTheSameRows) {
    std::mt19937 random(12);
    for (int run = 0; run < 12; ++run) {
        const char version = "123"[run % 3];
        std::vector<channel_plan> plans;
        const std::size_t channels = 1 + random() % 3;
        for (std::size_t c = 0; c < channels; ++c)
            plans.push_back({random() % 400000, 1 + random() % (version == '1' ? 65535 : 70000)});
        SCOPED_TRACE("run " + std::to_string(run) + ", version " + version);
        const pulled_ways ways = read_every_way(recording_of(version, plans, random));
        std::uint64_t fewest = plans.front().records;
        for (const channel_plan& plan : plans) fewest = std::min(fewest, plan.records);
        EXPECT_EQ(ways.from_file.rows.size(), fewest);
    }
}

// A chunk left in the file that the file cuts short ends the data where reading it in turn
// would have: the rows before it stand.
TEST(DeferredPayload, TruncatedFileEndsTheDataAlike) {
    std::mt19937 random(3);
    const vxgen::recording full = recording_of('3', {{3000, 4000}, {600000, 4000}}, random);
    const std::size_t size = vxgen::write(full).size();
    for (const std::size_t cut : {size - 1, size - 3000, size / 2, size / 3 + 5}) {
        SCOPED_TRACE(cut);
        vxgen::recording truncated = full;
        truncated.truncate_at = cut;
        read_every_way(truncated);
    }
}

}  // namespace
}  // namespace vxfr::testing

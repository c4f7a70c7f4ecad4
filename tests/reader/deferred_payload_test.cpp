// Chunks left in the file while a faster channel waits for the others: the rows are those of a
// reader that holds every byte (the same recording read as standard input, which cannot seek),
// and the faster channel's queue stays small.

#include "reader/reader_pull.h"
#include "tests/reader/reader_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
};

pulled pull_all(Reader& reader) {
    pulled result;
    result.rows = all_rows(reader);
    for (const Parsed& state : dynamic_cast<ReaderPull&>(reader).parsed)
        result.largest_queue = std::max(result.largest_queue, state.queue.capacity());
    return result;
}

// The recording read from a file (chunks may stay in it) and as standard input (never).
std::pair<pulled, pulled> read_both_ways(const vxgen::recording& recording) {
    char path[] = "/tmp/vx-deferred-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::close(fd);
    vxgen::write_file(recording, path);

    vx_metrics file_metrics{};
    const vx::owned_file file(std::fopen(path, "rb"));
    pulled from_file = pull_all(*Reader::from(file.get(), &file_metrics, nullptr));

    vx_metrics stream_metrics{};
    if (std::freopen(path, "rb", stdin) == nullptr) throw std::runtime_error("freopen failed");
    pulled from_stream = pull_all(*Reader::from(stdin, &stream_metrics, nullptr));
    std::remove(path);
    EXPECT_EQ(file_metrics.bytes_read, stream_metrics.bytes_read);
    return {std::move(from_file), std::move(from_stream)};
}

TEST(DeferredPayload, SkewedChannelsGiveTheSameRowsFromLittleMemory) {
    std::mt19937 random(7);
    for (const char version : {'1', '2', '3'}) {
        SCOPED_TRACE(std::string("version ") + version);
        // Channel 1 records 800 times as often as channel 0: 8 MB wait for channel 0's records.
        const vxgen::recording skewed = recording_of(version, {{2500, 4000}, {2000000, 4000}}, random);
        const auto [from_file, from_stream] = read_both_ways(skewed);
        ASSERT_EQ(from_file.rows.size(), 2500u);
        EXPECT_TRUE(from_file.rows == from_stream.rows) << "the rows differ";
        // The stream had to hold nearly all of the faster channel; the file about 1 MiB of it.
        EXPECT_GT(from_stream.largest_queue, std::size_t{6} << 20);
        EXPECT_LT(from_file.largest_queue, std::size_t{3} << 20);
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
        const auto [from_file, from_stream] = read_both_ways(recording_of(version, plans, random));
        EXPECT_TRUE(from_file.rows == from_stream.rows) << "the rows differ";
        std::uint64_t fewest = plans.front().records;
        for (const channel_plan& plan : plans) fewest = std::min(fewest, plan.records);
        EXPECT_EQ(from_file.rows.size(), fewest);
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
        const auto [from_file, from_stream] = read_both_ways(truncated);
        EXPECT_TRUE(from_file.rows == from_stream.rows) << "the rows differ";
    }
}

}  // namespace
}  // namespace vxfr::testing

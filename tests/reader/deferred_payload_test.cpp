// Chunks left in the file while a faster channel waits for the others: the rows are those of a
// reader that holds every byte (the same recording read through a pipe, which cannot seek),
// and the faster channel's queue stays small. A file is read again by position; a stream without
// a file descriptor seeks there and back.

#include "reader/deferred_payload.h"
#include "reader/reader_pull.h"
#include "support/core/error.h"
#include "tests/reader/reader_fixture.h"
#include "tools/vxgen/piped_stream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vxfr::testing {
namespace {

using rows_t = std::vector<std::vector<double>>;

// Payloads left in a file of `file_size` bytes (0: one that holds them all), in the order met: each at its offset, with
// its length. A chunk's header sits before each payload; other channels' chunks, kept in memory, show as wider gaps.
struct payload_layout {
    const char* name;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> payloads;
    std::size_t file_size;
    std::size_t runs;  // what the references take once coalesced
};

// `count` payloads of `length(k)` bytes, each after a header of `header` bytes and, before every
// `every`-th one, another channel's chunk of `other` bytes.
std::vector<std::pair<std::uint64_t, std::uint32_t>> chunks(std::size_t count, std::uint64_t header,
                                                            const std::function<std::uint32_t(std::size_t)>& length,
                                                            std::size_t every = 0, std::uint64_t other = 0) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> payloads;
    std::uint64_t at = 100;
    for (std::size_t k = 0; k < count; ++k) {
        if (every != 0 && k % every == 0 && k != 0) at += other;
        payloads.emplace_back(at + header, length(k));
        at += header + length(k);
    }
    return payloads;
}

std::vector<payload_layout> payload_layouts() {
    const auto eight = [](std::size_t) { return std::uint32_t{8}; };
    std::vector<payload_layout> layouts{
        // Tens of windows' worth of back-to-back chunks: one run, read back a window at a time.
        {"one run of tiny chunks", chunks(100000, 16, eight), 0, 1},
        {"runs broken by another channel's chunk", chunks(10000, 16, eight, 7, 40), 0, 10000 / 7 + 1},
        {"lengths changing every 3 chunks", chunks(3000, 3, [](std::size_t k) { return std::uint32_t(1 + k / 3 % 5); }),
         0, 1000},
        {"every length different", chunks(500, 8, [](std::size_t k) { return std::uint32_t(k % 250 + 1); }), 0, 500},
        {"empty payloads", chunks(1000, 16, [](std::size_t) { return std::uint32_t{0}; }), 0, 1},
        // Further apart than a window: one run still, read back a payload at a time.
        {"payloads far apart", chunks(40, 16, eight, 1, 70000), 0, 1},
        {"payloads larger than a window",
         chunks(30, 16, [](std::size_t k) { return std::uint32_t(k < 20 ? 70000 : 100 + 2 * k); }), 0, 11},
    };
    // The same chunks in files that end inside a payload: within the first window read back, in a
    // later one, and inside a payload larger than a window.
    for (const std::size_t cut : {std::size_t{116} + 24 * 1234 + 4, std::size_t{116} + 24 * 5000 + 4}) {
        payload_layout truncated = layouts[0];
        truncated.name = "cut inside a run of tiny chunks";
        truncated.file_size = cut;
        layouts.push_back(truncated);
    }
    payload_layout cut_large = layouts[6];
    cut_large.name = "cut inside a large payload";
    cut_large.file_size = 116 + 70016 * 7 + 50000;
    layouts.push_back(cut_large);
    return layouts;
}

// The bytes that reading each payload in turn puts in the queue: the whole payloads before the
// first that the file cuts short (none here is long enough to be read in pieces).
std::string payloads_in(const std::string& file, const payload_layout& layout) {
    std::string bytes;
    for (const auto& [offset, length] : layout.payloads) {
        if (offset + length > file.size()) break;
        bytes.append(file, offset, length);
    }
    return bytes;
}

std::string file_for(const payload_layout& layout, std::mt19937& random) {
    const auto& [offset, length] = layout.payloads.back();
    std::string file(layout.file_size != 0 ? layout.file_size : offset + length + 50, '\0');
    for (char& byte : file) byte = static_cast<char>(random());
    return file;
}

struct loaded {
    std::string queue;
    std::optional<error> ended_by;  // what stopped the loads before every payload was in
    std::string failure;            // its what()
};

// Defers every payload of the layout, then loads them back until none is left or a load raises.
loaded defer_and_load(const payload_layout& layout, std::FILE* input, std::size_t& runs) {
    Parsed state;
    state.may_defer = true;
    for (const auto& [offset, length] : layout.payloads) defer_payload_at(state, offset, length);
    runs = state.deferred.size();
    loaded result;
    while (!state.deferred.empty()) {
        try {
            load_deferred(state, input);
        } catch (const exception& e) {
            result.ended_by = e.error_code();
            result.failure = e.what();
            break;
        }
    }
    const std::size_t size = state.queue.size();
    result.queue.assign(reinterpret_cast<const char*>(state.queue.will_get(size)), size);
    return result;
}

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
    pulled from_stream;  // a pipe: no chunk stays behind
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
    const std::string bytes = vxgen::write(recording);
    ways.from_memory = pull_all(stream_without_descriptor_of(bytes).get());
    ways.from_stream = pull_all(vxgen::piped_stream(bytes).get());
    std::remove(path);
    EXPECT_EQ(ways.from_file.bytes_read, ways.from_stream.bytes_read);
    EXPECT_EQ(ways.from_memory.bytes_read, ways.from_stream.bytes_read);
    EXPECT_TRUE(ways.from_file.rows == ways.from_stream.rows) << "the rows from the file differ";
    EXPECT_TRUE(ways.from_memory.rows == ways.from_stream.rows) << "the rows from memory differ";
    return ways;
}

TEST(DeferredPayload, RunsOfChunksHandBackEveryPayloadInOrder) {
    std::mt19937 random(9);
    for (const payload_layout& layout : payload_layouts()) {
        const std::string file = file_for(layout, random);
        const std::string expected = payloads_in(file, layout);
        const bool cut = layout.file_size != 0;
        for (const bool by_position : {true, false}) {
            SCOPED_TRACE(std::string(layout.name) + (by_position ? ", read by position" : ", read by seeking"));
            const vx::owned_file input = by_position ? stream_of(file) : stream_without_descriptor_of(file);
            std::fseek(input.get(), 77, SEEK_SET);
            std::size_t runs = 0;
            const loaded back = defer_and_load(layout, input.get(), runs);
            EXPECT_EQ(runs, layout.runs);
            EXPECT_TRUE(back.queue == expected)
                << back.queue.size() << " bytes loaded, " << expected.size() << " expected";
            EXPECT_EQ(back.ended_by, cut ? std::optional(error::end_of_file) : std::nullopt);
            // Once a load has ended the data, the input is not read any further.
            if (!cut) {
                EXPECT_EQ(std::ftell(input.get()), 77) << "the input did not return to where it was";
            }
        }
    }
}

// Makes every later read of the stream's file fail, as a failing disk would: its descriptor names
// a folder from now on, which cannot be read.
void fail_reads_of(std::FILE* stream) {
    const int folder = ::open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::dup2(folder, fileno(stream)), fileno(stream));
    ::close(folder);
}

// A read error keeps the payloads before it, as reading them one by one does, and then fails the
// conversion with the system's reason instead of ending the data: within a window read back and
// within a payload larger than one, from a stream without a descriptor and from a file read by
// position.
TEST(DeferredPayload, ReadErrorIsNoEndOfData) {
    const std::vector<payload_layout> layouts = payload_layouts();
    const payload_layout& tiny = layouts[0];
    const payload_layout& large = layouts[6];
    struct row {
        const char* what;
        const payload_layout& layout;
        std::size_t fail_at;  // the first byte a stream without a descriptor cannot read; 0: a file
                              // whose every read fails
        int reason;
    };
    const row rows[] = {
        {"inside the first window", tiny, 116 + 24 * 1000 + 3, EIO},
        {"inside a later window", tiny, 116 + 24 * 4000, EIO},
        {"inside a large payload", large, 116 + 70016 * 3 + 5000, EIO},
        {"a window read by position", tiny, 0, EISDIR},
        {"a large payload read by position", large, 0, EISDIR},
    };
    std::mt19937 random(4);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = file_for(r.layout, random);
        vx::owned_file input;
        if (r.fail_at != 0) {
            input = failing_stream_of(file, r.fail_at);
        } else {
            input = stream_of(file);
            fail_reads_of(input.get());
        }
        std::size_t runs = 0;
        const loaded back = defer_and_load(r.layout, input.get(), runs);
        EXPECT_TRUE(back.queue == payloads_in(file.substr(0, r.fail_at), r.layout));
        EXPECT_EQ(back.failure, read_error_what(r.reason));
    }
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

// A disk that fails while chunks wait in the file fails the rows with the system's reason, whether
// the next read is of a chunk left in the file or of the stream.
TEST(DeferredPayload, ReadErrorWhileChunksWaitInTheFileFailsTheRows) {
    std::mt19937 random(6);
    for (const char version : {'1', '2', '3', '4'}) {
        for (const std::size_t rows_before : {std::size_t{1000}, std::size_t{280000}}) {
            SCOPED_TRACE(std::string("version ") + version + ", after " + std::to_string(rows_before) + " rows");
            // As above: all but about 1 MiB of the second channel waits in the file; after 262144
            // rows its queue is empty and each row needs reads back from there.
            vxgen::recording ahead = recording_of(version, {{300000, 4000}, {300000, 4000}}, random);
            const std::int64_t second = ahead.channels[1].number;
            std::stable_partition(ahead.chunks.begin(), ahead.chunks.end(),
                                  [&](const vxgen::chunk& chunk) { return chunk.channel == second; });
            const vx::owned_file file = stream_of(vxgen::write(ahead));
            vx_metrics metrics{};
            const std::unique_ptr<Reader> reader = Reader::from(file.get(), &metrics, nullptr);
            for (std::size_t i = 0; i < rows_before; ++i) ASSERT_NE(reader->return_record(), nullptr);
            ASSERT_FALSE(dynamic_cast<ReaderPull&>(*reader).parsed[1].deferred.empty());
            fail_reads_of(file.get());
            std::string failure;
            try {
                while (reader->return_record() != nullptr) {
                }
            } catch (const exception& e) {
                failure = e.what();
            }
            EXPECT_EQ(failure, read_error_what(EISDIR));
        }
    }
}

// Tiny chunks of the channel ahead, with one-record chunks of the other between them now and then:
// the runs left in the file break at each of those, and where the length changes.
TEST(DeferredPayload, TinyChunksGiveTheSameRows) {
    struct tiny_case {
        std::size_t chunk_bytes;
        std::size_t every;  // a chunk of the channel behind after every so many
        bool truncated;
    };
    const tiny_case cases[] = {{8, 50, false}, {3, 20, false}, {8, 50, true}};
    constexpr std::uint64_t records = 400000;
    std::mt19937 random(21);
    for (const char version : {'1', '2', '3'}) {
        for (const tiny_case& c : cases) {
            SCOPED_TRACE(std::string("version ") + version + ", " + std::to_string(c.chunk_bytes) +
                         "-byte chunks, every " + std::to_string(c.every) + (c.truncated ? ", truncated" : ""));
            vxgen::recording r = recording_of(version, {{records, 4000}, {records, c.chunk_bytes}}, random);
            const std::int64_t behind_number = r.channels[0].number;
            std::vector<vxgen::chunk> ahead;
            for (vxgen::chunk& chunk : r.chunks)
                if (chunk.channel != behind_number) ahead.push_back(std::move(chunk));
            // The channel behind: one record per chunk while it goes along, the rest at the end.
            const std::string payload = payload_of(behind_number, records);
            const std::size_t thin = (ahead.size() + c.every - 1) / c.every * 4;
            std::vector<vxgen::chunk> behind = vxgen::split_into_chunks(behind_number, payload.substr(0, thin), 4);
            for (vxgen::chunk& chunk : vxgen::split_into_chunks(behind_number, payload.substr(thin), 4000)) {
                chunk.offset += thin;
                behind.push_back(std::move(chunk));
            }
            r.chunks.clear();
            std::size_t next_behind = 0;
            for (std::size_t k = 0; k < ahead.size(); ++k) {
                r.chunks.push_back(std::move(ahead[k]));
                if (k % c.every == c.every - 1) r.chunks.push_back(std::move(behind[next_behind++]));
            }
            for (; next_behind < behind.size(); ++next_behind) r.chunks.push_back(std::move(behind[next_behind]));
            if (c.truncated) r.truncate_at = vxgen::write(r).size() * 2 / 3;
            const pulled_ways ways = read_every_way(r);
            EXPECT_EQ(ways.from_file.rows.size() == records, !c.truncated);
            EXPECT_LT(ways.from_file.largest_queue, std::size_t{3} << 20);
        }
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

// An input that cannot seek must hold every chunk that waits for another channel: past 256 MiB of
// them the reader stops with the failure and its advice, instead of taking memory without end.
TEST(DeferredPayload, StreamStopsPastItsBacklogOfWaitingChunks) {
    vxgen::recording r;
    r.version = '3';
    r.time_step = 0.001;
    r.record_spec = "<s16:u16";
    r.channels = {{0, 0.0, "*1:*1", {}}, {1, 0.0, "*1:*1", {}}};
    r.output_spec = "{n},{ch0[0]},{ch1[1]}";
    // One record of channel 1, then channel 0 in chunks of 16,384 records that all wait for a
    // second record of channel 1, which never comes.
    std::string bytes = vxgen::header_bytes(r);
    vxgen::append_chunk(bytes, r.version, {1, vxgen::pack({{16, 7}, {16, 9}}), 0});
    const std::string records(65536, '\x01');
    constexpr std::uint64_t backlog = std::uint64_t{256} << 20;
    for (std::uint64_t k = 0; bytes.size() < backlog + (std::uint64_t{8} << 20); ++k)
        vxgen::append_chunk(bytes, r.version, {0, records, records.size() * k});

    const vxgen::piped_stream pipe(bytes);
    vx_metrics metrics{};
    std::string failure;
    int code = 0;
    try {
        const auto reader = Reader::from(pipe.get(), &metrics, nullptr);
        (void)all_rows(*reader);
    } catch (const exception& e) {
        failure = e.what();
        code = e.code();
    }
    EXPECT_EQ(code, static_cast<int>(error::io_failure));
    EXPECT_NE(failure.find("more than 256 MiB waiting"), std::string::npos) << failure;
    // It stopped at the first chunk past the limit.
    EXPECT_LE(metrics.bytes_buffered, backlog + 2 * records.size());
}

}  // namespace
}  // namespace vxfr::testing

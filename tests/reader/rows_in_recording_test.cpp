// The rows a recording holds, foreseen from its chunk headers: they must be the rows the reader
// then gives, wherever and however the data ends.

#include "reader/reader.h"
#include "tests/reader/random_recording.h"
#include "tests/reader/reader_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vxfr::testing {
namespace {

// Channel 1 runs ahead of channel 0: rows are what channel 0 holds.
vxgen::recording uneven_channels() {
    // Channel 0 gets 6 bytes, which is three u16 records. Channel 1 gets 15 bytes, which is seven
    // records with one byte left over. Rows follow the slower channel, so this recording holds 3
    // rows.
    vxgen::recording r;
    r.version = '3';
    r.time_step = 1;
    r.record_spec = "<u16";
    r.channels = {vxgen::channel{0, 0, "", std::nullopt}, vxgen::channel{1, 0, "", std::nullopt}};
    r.output_spec = "{n},{ch0[0]},{ch1[0]}";
    // Payloads of 3 and 5 bytes: records span chunks and every chunk is padded.
    r.chunks = {vxgen::chunk{1, std::string(5, '\1'), 0}, vxgen::chunk{0, std::string(3, '\2'), 0},
                vxgen::chunk{1, std::string(5, '\3'), 0}, vxgen::chunk{0, std::string(3, '\4'), 0},
                vxgen::chunk{1, std::string(5, '\5'), 0}};
    return r;
}

std::size_t size_of(const vxgen::recording& r) { return vxgen::write(r).size(); }

struct foresight_case {
    const char* label;
    vxgen::recording recording;
};

// For every case, the count rows_in_recording gives before any row is read must equal the number
// of rows all_rows then returns.
TEST(RowsInRecording, AreTheRowsTheReaderGives) {
    std::vector<foresight_case> cases;
    cases.push_back({"channels at different rates", uneven_channels()});
    vxgen::recording unknown = uneven_channels();
    // A chunk for channel 7 is slipped in before the fourth chunk. It adds no records to the
    // listed channels.
    unknown.chunks.insert(unknown.chunks.begin() + 3, vxgen::chunk{7, "\1\2", 0});
    cases.push_back({"a chunk for a channel the header does not list", unknown});
    const std::size_t full = size_of(uneven_channels());
    // The last chunk (channel 1, 5 bytes) takes 16 + 8 bytes; the one before it (channel 0), 16 + 8.
    for (const std::size_t removed : {1, 3, 4, 8, 20, 24, 25, 47, 48}) {
        vxgen::recording cut = uneven_channels();
        // Cuts of 1 to 24 bytes land in the last chunk, which belongs to channel 1. Cuts of 25 to
        // 48 bytes reach the chunk before it, which belongs to channel 0 and so lowers the row
        // count.
        cut.truncate_at = full - removed;
        cases.push_back({"cut short", cut});
    }
    vxgen::recording empty = uneven_channels();
    empty.chunks.clear();
    cases.push_back({"no chunks", empty});
    vxgen::recording version4 = uneven_channels();
    version4.version = '4';
    cases.push_back({"version 4", version4});
    for (const foresight_case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ", " + std::to_string(size_of(c.recording)) + " bytes");
        const auto opened = open_reader(c.recording);
        const std::optional<std::uint64_t> foreseen = opened->reader->rows_in_recording();
        ASSERT_TRUE(foreseen.has_value());
        EXPECT_EQ(*foreseen, all_rows(*opened->reader).size());
    }
}

// In each of these cases no count is given at all, rather than a wrong one. That covers per-record
// rows from {k}, twelve channels, versions 1 and 2, and a stream that has no file descriptor.
TEST(RowsInRecording, AreNotForeseenWhereRowsDoNotFollowRecordSets) {
    vxgen::recording per_record = uneven_channels();
    per_record.output_spec = "{k},{ch[0]}";
    vxgen::recording common_table = uneven_channels();
    common_table.channels.clear();
    // The channels are numbered 0 to 11, giving twelve in all.
    for (std::int64_t c = 0; c < 12; ++c) common_table.channels.push_back(vxgen::channel{c, 0, "", std::nullopt});
    const foresight_case cases[] = {
        {"one row per record", per_record},
        {"a channel with the common table", common_table},
        {"version 1", basic_recording('1')},
        {"version 2", basic_recording('2')},
    };
    for (const foresight_case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(open_reader(c.recording)->reader->rows_in_recording(), std::nullopt);
    }
    vx_metrics metrics{};
    const vx::owned_file stream = stream_without_descriptor_of(vxgen::write(uneven_channels()));
    EXPECT_EQ(Reader::from(stream.get(), &metrics, nullptr)->rows_in_recording(), std::nullopt);
}

TEST(RowsInRecording, MatchRandomRecordings) {
    // A fixed seed makes the 300 recordings the same on every run.
    rng_t rng(20261217);
    std::size_t foreseen_count = 0;
    for (int i = 0; i < 300; ++i) {
        const generated g = random_recording(rng);
        SCOPED_TRACE("recording " + std::to_string(i));
        std::unique_ptr<opened_reader> opened;
        try {
            opened = open_reader(g.bytes);
        } catch (const std::exception&) {
            continue;  // a header the reader refuses
        }
        const std::optional<std::uint64_t> foreseen = opened->reader->rows_in_recording();
        // Only recordings that the reader builds, that get a count and that the generator did not
        // mark as corrupt are compared.
        if (!foreseen || g.corrupt) continue;
        ++foreseen_count;
        EXPECT_EQ(*foreseen, all_rows(*opened->reader).size());
    }
    // Versions 3 and 4 in row-per-record-set mode are about a third of them.
    EXPECT_GT(foreseen_count, 60u);
}

}  // namespace
}  // namespace vxfr::testing

// Whole conversions of random recordings, rows decoded in blocks (and handed to the writers in
// runs where no check falls between them) and rows decoded one by one:
// every format must write the same files, split after the same rows, and report the same progress.

#include "engine/conversion/conversion_settings.h"
#include "engine/writers/output_format.h"
#include "support/core/error.h"
#include "tests/engine/random_settings.h"
#include "tests/engine/recording_fixture.h"
#include "tests/reader/random_recording.h"
#include "tools/vxgen/synth.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace vxfr::testing {
namespace {

struct run_result {
    std::vector<std::string> written;
    std::string failure;  // what() of the exception that ended the run, if any
    std::vector<double> progress;
    std::vector<std::string> names;     // of every file left in the folder
    std::vector<std::string> contents;  // of those files
};

run_result convert(const std::string& recording, const vxfr::output_format& format, conversion_settings settings,
                   bool blocks) {
    const temp_folder folder;
    write_file(folder / "in.vx", recording);
    run_result result;
    settings.output_name = folder / ("run." + std::string(format.extension));
    settings.block_decoding = blocks;
    settings.progress = [&result](double fraction) {
        result.progress.push_back(fraction);
        return true;
    };
    const vx::owned_file input(std::fopen((folder / "in.vx").c_str(), "rb"));
    try {
        for (const std::string& path : format.entry(input.get(), settings).files)
            result.written.push_back(path.substr(folder.path().size()));
    } catch (const exception& e) {
        result.failure = e.what();
    }
    for (const std::string& name : folder.names()) {
        result.names.push_back(name);
        result.contents.push_back(read_file(folder / name));
    }
    return result;
}

// Equal bytes, apart from the modification times the HDF5 library stamps into object headers:
// 32-bit seconds that change between two runs of the same conversion.
bool same_but_times(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    const auto time_at = [&](const std::string& bytes, std::size_t at) {
        std::uint32_t seconds = 0;
        std::memcpy(&seconds, bytes.data() + at, sizeof seconds);
        return std::llabs(static_cast<std::int64_t>(seconds) - now) < 86400;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        std::size_t start = i >= 3 ? i - 3 : 0;
        while (start <= i && !(start + 4 <= a.size() && time_at(a, start) && time_at(b, start))) ++start;
        if (start > i) return false;
        i = start + 3;
    }
    return true;
}

void expect_same_run(const run_result& in_blocks, const run_result& by_row, const vxfr::output_format& format) {
    EXPECT_EQ(in_blocks.failure, by_row.failure);
    EXPECT_EQ(in_blocks.written, by_row.written);
    EXPECT_EQ(in_blocks.progress, by_row.progress);
    EXPECT_EQ(in_blocks.names, by_row.names);
    ASSERT_EQ(in_blocks.contents.size(), by_row.contents.size());
    for (std::size_t k = 0; k < by_row.contents.size(); ++k)
        EXPECT_TRUE(format.value == DEVezoVerurizurFormatHDF5
                        ? same_but_times(in_blocks.contents[k], by_row.contents[k])
                        : in_blocks.contents[k] == by_row.contents[k])
            << by_row.names[k];
}

TEST(BlockDecoding, WritesTheSameFilesAsRowByRow) {
    rng_t rng(20261216);
    std::size_t split_runs = 0;
    std::size_t failed_runs = 0;
    for (int i = 0; i < 120; ++i) {
        const generated g = random_recording(rng);
        const conversion_settings settings = random_settings(rng);
        for (const vxfr::output_format& format : vxfr::output_formats()) {
            SCOPED_TRACE("recording " + std::to_string(i) + ", " + std::string(format.name));
            const run_result by_row = convert(g.bytes, format, settings, false);
            const run_result in_blocks = convert(g.bytes, format, settings, true);
            expect_same_run(in_blocks, by_row, format);
            split_runs += by_row.written.size() > 1;
            failed_runs += !by_row.failure.empty();
        }
    }
    // The cases must include split outputs and recordings that end in a corrupt record.
    EXPECT_GT(split_runs, 40u);
    EXPECT_GT(failed_runs, 0u);
}

// Runs of a whole decoded block, thousands of rows, between progress thresholds far apart or close
// together, and files that end inside a run.
TEST(BlockDecoding, LongRunsWriteAndReportTheSame) {
    vxgen::synth_options options;
    options.channels = 4;
    options.records = 70000;
    options.chunk_bytes = 65536;
    std::string recording;
    vxgen::synth(options, [&recording](std::string_view piece) { recording.append(piece); });
    // clang-format off
    // (callback interval, row count limit, file size limit)
    const struct { std::uint64_t interval, rows, bytes; } cases[] = {
        {262144, 0,     0},
        {4096,   0,     0},
        {1,      0,     0},
        {65536,  25001, 0},
        {65536,  0,     1000003},
    };
    // clang-format on
    for (const auto& c : cases) {
        conversion_settings settings;
        settings.callback_interval = c.interval;
        settings.limits.row_count_limit = c.rows;
        settings.limits.file_size_limit = c.bytes;
        for (const vxfr::output_format& format : vxfr::output_formats()) {
            if (format.value == DEVezoVerurizurFormatCSV) continue;  // its rows vary in length: no runs
            SCOPED_TRACE(std::string(format.name) + ", interval " + std::to_string(c.interval));
            const run_result by_row = convert(recording, format, settings, false);
            const run_result in_blocks = convert(recording, format, settings, true);
            EXPECT_EQ(in_blocks.failure, "");
            expect_same_run(in_blocks, by_row, format);
        }
    }
}

}  // namespace
}  // namespace vxfr::testing

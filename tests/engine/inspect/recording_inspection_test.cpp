#include "engine/inspect/recording_inspection.h"

#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vxfr::testing {
namespace {

constexpr std::size_t plot_bins = 64;
// Rows of the numbered sample's two columns in one block of the survey's reading.
constexpr std::uint64_t block_rows = 16384 / 2;

std::string numbered_bytes(std::uint64_t rows, std::size_t chunk_bytes = 8) {
    return vxgen::write(make_recording(numbered_sample{.rows = rows, .chunk_bytes = chunk_bytes}));
}

// What the reading told and handed back.
struct seen {
    std::vector<std::string> events;  // "header" and "progress", in order
    std::optional<inspected_header> header;
    std::vector<double> fractions;
    recording_inspection result;
};

seen inspect(const std::string& path, std::optional<std::pair<std::uint64_t, std::uint64_t>> rows, std::size_t max_bins,
             int cancel_after_progress) {
    seen out;
    std::atomic<bool> cancelled(cancel_after_progress == 0);
    inspection_reports reports;
    reports.header = [&](const inspected_header& header) {
        out.events.push_back("header");
        out.header = header;
    };
    reports.progress = [&](double fraction) {
        out.events.push_back("progress");
        out.fractions.push_back(fraction);
        if (int(out.fractions.size()) == cancel_after_progress) cancelled.store(true);
    };
    out.result = inspect_recording({path, max_bins, rows}, cancelled, reports);
    return out;
}

TEST(RecordingInspection, WhatEachReadingTellsAndHandsBack) {
    struct row {
        const char* name;
        std::string bytes;  // of the recording; none for a path that does not exist
        std::optional<std::pair<std::uint64_t, std::uint64_t>> rows;
        int cancel_after_progress;  // -1 never, 0 before the reading starts
        bool header;                // told before the rows
        inspection_outcome outcome;
        std::optional<std::uint64_t> survey_rows;  // and a survey at all
        data_end::kind end;
        std::uint64_t rows_in_bins;
        std::uint64_t first_row;
        std::string failure;
    };
    const std::string whole5 = numbered_bytes(5);
    const std::string cut = whole5.substr(0, whole5.size() - 3);  // inside the chunk of row 5
    const std::string corrupt = vxgen::write(corrupt_after_two_rows());
    const std::string many = numbered_bytes(3 * block_rows + 5, 4096);
    using o = inspection_outcome;
    using k = data_end::kind;
    const row rows[] = {
        {"whole", whole5, std::nullopt, -1, true, o::read, 5, k::whole, 5, 0, ""},
        {"range", whole5, std::pair(1, 3), -1, false, o::read, std::nullopt, k::whole, 2, 1, ""},
        {"range past the data", whole5, std::pair(3, 9), -1, false, o::read, std::nullopt, k::whole, 2, 3, ""},
        {"cut", cut, std::nullopt, -1, true, o::read, 4, k::cut_in_chunk, 4, 0, ""},
        // A record that does not hold its value fails the reading after two rows.
        {"corrupt", corrupt, std::nullopt, -1, true, o::failed, std::nullopt, k::whole, 0, 0,
         "7: Input file corrupted"},
        {"many blocks", many, std::nullopt, -1, true, o::read, 3 * block_rows + 5, k::whole, 3 * block_rows + 5, 0, ""},
        // The first row comes alone, then blocks; the flag is read after each, so the block under way
        // when it is set is read whole. A range reads the rows before it in a block of their own.
        {"cancelled before", many, std::nullopt, 0, true, o::cancelled, std::nullopt, k::whole, 1, 0, ""},
        {"cancelled after a block", many, std::nullopt, 2, true, o::cancelled, std::nullopt, k::whole,
         1 + 2 * block_rows, 0, ""},
        {"range cancelled", many, std::pair(10, 3 * block_rows), 1, false, o::cancelled, std::nullopt, k::whole,
         block_rows, 10, ""},
        {"not a recording", "PK\3\4 not a recording at all", std::nullopt, -1, false, o::failed, std::nullopt, k::whole,
         0, 0, "6: Unrecognised file format"},
        {"header cut", whole5.substr(0, 20), std::nullopt, -1, false, o::failed, std::nullopt, k::whole, 0, 0,
         "2: Unexpected end of file while reading"},
        {"missing", "", std::nullopt, -1, false, o::failed, std::nullopt, k::whole, 0, 0,
         "1: Failed to open input file (2: No such file or directory)"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        temp_folder folder;
        const std::string path = folder / "r.vx";
        if (!c.bytes.empty()) write_file(path, c.bytes);
        const seen got = inspect(path, c.rows, plot_bins, c.cancel_after_progress);
        const recording_inspection& result = got.result;
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.failure, c.failure);
        ASSERT_EQ(result.survey.has_value(), c.survey_rows.has_value());
        if (result.survey) {
            EXPECT_EQ(result.survey->rows, *c.survey_rows);
            EXPECT_EQ(result.survey->end.how, c.end);
            EXPECT_EQ(result.survey->input_bytes, c.bytes.size());
        }
        ASSERT_EQ(result.bins != nullptr, c.outcome != o::failed);
        if (result.bins) {
            EXPECT_EQ(result.bins->rows(), c.rows_in_bins);
            EXPECT_EQ(result.first_row, c.first_row);
            // Row k from 0 is record k + 1, and column 0 its number: the first bin's least is the first row.
            if (result.bins->bins() > 0) {
                EXPECT_EQ(result.bins->min(0, 0), double(c.first_row + 1));
            }
        }
        // The header of a whole reading comes first, before any progress; a range has none.
        EXPECT_EQ(got.header.has_value(), c.header);
        if (c.header) {
            EXPECT_EQ(got.events.front(), "header");
        }
        // Progress only while not cancelled, rising, and whole at the end of a whole reading.
        if (c.cancel_after_progress > 0) {
            EXPECT_EQ(got.fractions.size(), std::size_t(c.cancel_after_progress));
        }
        if (c.cancel_after_progress == 0 || (c.outcome == o::failed && !c.header)) {
            EXPECT_TRUE(got.fractions.empty());
        }
        for (std::size_t i = 1; i < got.fractions.size(); ++i) EXPECT_LE(got.fractions[i - 1], got.fractions[i]);
        for (double fraction : got.fractions) {
            EXPECT_GE(fraction, 0.0);
            EXPECT_LE(fraction, 1.0);
        }
        if (c.outcome == o::read && c.survey_rows) {
            ASSERT_FALSE(got.fractions.empty());
            EXPECT_EQ(got.fractions.back(), 1.0);
        }
    }
}

TEST(RecordingInspection, TheHeaderAsTheFactsShowIt) {
    struct row {
        const char* name;
        std::string comment;
        std::string output_spec;
        std::vector<inspected_header::column> columns;
        std::optional<std::size_t> time_column;
    };
    const row rows[] = {
        {"no time",
         "% n, value\r\n",
         "{n:04.0f},{ch0[0]:06.1f}",
         {{"n", "%04.0f", "n"}, {"value", "%06.1f", "ch0[0]"}},
         std::nullopt},
        {"from the start", "% t, v\r\n", "{t:.3f},{ch0[0]:.1f}", {{"t", "%.3f", "t"}, {"v", "%.1f", "ch0[0]"}}, 0},
        {"absolute before the start",
         "% v, t, T\r\n",
         "{ch0[0]:.1f},{t:.3f},{T:.3f}",
         {{"v", "%.1f", "ch0[0]"}, {"t", "%.3f", "t"}, {"T", "%.3f", "T"}},
         2},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        temp_folder folder;
        const std::string path = folder / "r.vx";
        vxgen::write_file(make_recording(numbered_sample{.comment = c.comment, .output_spec = c.output_spec}), path);
        const seen got = inspect(path, std::nullopt, plot_bins, -1);
        ASSERT_TRUE(got.header);
        const inspected_header& header = *got.header;
        EXPECT_EQ(header.version, '3');
        EXPECT_EQ(header.rate, 1.0 / 0.001);
        ASSERT_EQ(header.channels.size(), 1u);
        EXPECT_EQ(header.channels[0].number, 0);
        EXPECT_EQ(header.channels[0].record_spec, "<u32");
        EXPECT_EQ(header.text, c.comment);
        ASSERT_EQ(header.columns.size(), c.columns.size());
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            EXPECT_EQ(header.columns[i].name, c.columns[i].name) << i;
            EXPECT_EQ(header.columns[i].format, c.columns[i].format) << i;
            EXPECT_EQ(header.columns[i].source, c.columns[i].source) << i;
        }
        EXPECT_EQ(header.time_column, c.time_column);
    }
}

}  // namespace
}  // namespace vxfr::testing

// Runs against the table of tests/engine/added_format.cpp: csv and tally, no other format. The
// command line and the batch worker must offer tally, and refuse the product's other formats,
// without a line of their own changed.

#include "tests/engine/added_format.h"
#include "cli/command_line.h"
#include "engine/batch/batch_service.h"
#include "engine/batch/conversion_job.h"
#include "tests/engine/batch_fixture.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vxfr::testing {
namespace {

struct format_line_case {
    std::vector<std::string> arguments;
    const char* refusal;  // null: accepted as tally
};

// Each case either parses to tally or throws usage_error with exactly its message; "tly" is the
// extension, not a format name.
TEST(AddedFormat, CommandLineTakesTheTableNames) {
    const format_line_case cases[] = {
        {{"-f", "tally", "a.vx"}, nullptr},
        {{"--format=tally", "a.vx"}, nullptr},
        {{"-f", "tly", "a.vx"}, "unknown format 'tly' (csv or tally)"},
        {{"-f", "npy", "a.vx"}, "unknown format 'npy' (csv or tally)"},
        {{"-f", "hdf5", "a.vx"}, "unknown format 'hdf5' (csv or tally)"},
    };
    for (const format_line_case& c : cases) {
        // arguments[1] is the format word, or the whole --format=tally option.
        SCOPED_TRACE(c.arguments[1]);
        try {
            const vxconvert::command_line line = vxconvert::parse_command_line(c.arguments);
            // Reached only when parsing did not throw, so a case that expects a refusal fails
            // here.
            EXPECT_EQ(c.refusal, nullptr) << "accepted";
            EXPECT_EQ(line.request.format, tally_format);
        } catch (const vxconvert::usage_error& e) {
            // An accepted case that throws stops the test at once, skipping the later cases.
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.refusal);
        }
    }
}

TEST(AddedFormat, HelpListsTheTable) {
    const std::string help = vxconvert::usage_text();
    // The leading and trailing newlines make each search match a whole help line.
    EXPECT_NE(help.find("\nConverts .vx recordings into CSV or record-number tally files.\n"), std::string::npos)
        << help;
    EXPECT_NE(help.find("\n  -f, --format FMT            csv (default) or tally\n"), std::string::npos) << help;
}

TEST(AddedFormat, JobTakesEntryAndExtensionFromTheTable) {
    const vxfr::conversion_job job = vxfr::make_job(tally_format);
    EXPECT_EQ(job.entry, vx_to_tally);
    EXPECT_EQ(job.extension, "tly");
    // The output name swaps .vx for the table's extension.
    EXPECT_EQ(vxfr::output_name_for(job, "/data/run.vx"), vx::string("/data/run.tly"));
    EXPECT_EQ(vx::convert::extension_for_format(tally_format), "tly");
    // A format outside the table yields a job without an entry.
    EXPECT_EQ(vxfr::make_job(DEVezoVerurizurFormatNumPy).entry, nullptr);
}

TEST(AddedFormat, OptionsFollowWhatTheRowTakes) {
    // Tally's row takes standard output and nothing else; CSV keeps its dialect.
    const format_line_case cases[] = {
        {{"-f", "tally", "-o", "-", "a.vx"}, nullptr},
        {{"-f", "tally", "--csv-delimiter", ";", "a.vx"},
         "--csv-header, --csv-delimiter, --decimal-comma and --line-ending need -f csv"},
        {{"-f", "tally", "--mat-version", "7.3", "a.vx"}, "--mat-version: no format takes it"},
        {{"-f", "tally", "--hdf5-compression", "4", "a.vx"}, "--hdf5-compression: no format takes it"},
        {{"-f", "csv", "--parquet-compression", "none", "a.vx"}, "--parquet-compression: no format takes it"},
    };
    for (const format_line_case& c : cases) {
        // The whole argument list is traced, because several cases share arguments[1].
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        try {
            const vxconvert::command_line line = vxconvert::parse_command_line(c.arguments);
            EXPECT_EQ(c.refusal, nullptr) << "accepted";
            // Only tally cases are accepted here, so an accepted line must map to the tally entry.
            EXPECT_EQ(vxconvert::job_of(line).entry, vx_to_tally);
        } catch (const vxconvert::usage_error& e) {
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.refusal);
        }
    }
}

TEST(AddedFormat, BatchServiceWritesIt) {
    temp_folder folder;
    // A three-row numbered recording; tally writes its record numbers one per line.
    vxgen::write_file(make_recording(numbered_sample{.rows = 3}), folder / "run.vx");
    batch_log log(1);
    vx::convert::files({folder / "run.vx"}, tally_format, {}, {}, log.result_of(0));
    // Waits for the single result the log was made to collect.
    ASSERT_TRUE(log.wait_for_all());
    EXPECT_EQ(log.outcome(0).code, error::none);
    EXPECT_EQ(log.outcome(0).outputs, std::vector<std::string>{folder / "run.tly"});
    EXPECT_EQ(read_file(folder / "run.tly"), "1\n2\n3\n");
}

}  // namespace
}  // namespace vxfr::testing

#include "cli/batch_run.h"

#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vxconvert {
namespace {

using vxfr::testing::temp_folder;

enum class kind { whole, corrupt, missing };

struct run_case {
    const char* label;
    std::vector<std::string> arguments;  // before the recordings
    std::vector<std::pair<const char*, kind>> recordings;
    int status;
    std::string out;  // with every recording's folder spelled "{}"
    std::string err;
};

struct console {
    int status;
    std::string out;
    std::string err;
};

console run(std::vector<std::string> arguments, const std::vector<recording>& recordings) {
    for (const recording& r : recordings) arguments.push_back(r.path);
    const command_line line = parse_command_line(arguments);
    exit_status status;
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = convert_recordings(line, recordings, std::nullopt, status);
    std::fflush(stdout);
    std::string err = ::testing::internal::GetCapturedStderr();
    return {code, ::testing::internal::GetCapturedStdout(), std::move(err)};
}

std::string in_folder(std::string text, const temp_folder& folder) {
    for (std::size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, folder.path());
    return text;
}

// Failures come in argument order and the status is the first of them, however the workers'
// timing falls; -q leaves nothing but the failures, the reader's line included.
TEST(BatchRun, ReportsInArgumentOrder) {
    const std::string corrupted = "Input file corrupted, aborting...\n";
    // clang-format off
    const run_case cases[] = {
        {"all convert", {"-j", "3"}, {{"a.vx", kind::whole}, {"b.vx", kind::whole}, {"c.vx", kind::whole}},
         0, "Done.\nDone.\nDone.\n",
         "vxconvert: 3 recordings: 3 converted, 0 with warnings, 0 failed; outputs beside the recordings\n"},
        {"a corrupt one, then a missing one", {"-j", "3"},
         {{"a.vx", kind::whole}, {"b.vx", kind::corrupt}, {"c.vx", kind::missing}},
         7, "Done.\n",
         corrupted + "vxconvert: {}/b.vx: 7: Input file corrupted\n"
         "vxconvert: {}/c.vx: 1: Failed to open input file (2: No such file or directory)\n"
         "vxconvert: 3 recordings: 1 converted, 0 with warnings, 2 failed; outputs beside the recordings\n"},
        {"quiet", {"-q", "-j", "3"},
         {{"a.vx", kind::whole}, {"b.vx", kind::corrupt}, {"c.vx", kind::missing}},
         7, "",
         "vxconvert: {}/b.vx: 7: Input file corrupted\n"
         "vxconvert: {}/c.vx: 1: Failed to open input file (2: No such file or directory)\n"},
        {"the missing one first", {"-q", "-j", "2"}, {{"a.vx", kind::missing}, {"b.vx", kind::corrupt}},
         1, "",
         "vxconvert: {}/a.vx: 1: Failed to open input file (2: No such file or directory)\n"
         "vxconvert: {}/b.vx: 7: Input file corrupted\n"},
        {"one output for two recordings", {"-q", "-j", "2"}, {{"a.VX", kind::whole}, {"a.vx", kind::whole}},
         1, "", "vxconvert: {}/a.vx: 1: Not converted: its output {}/a.csv is also the output of {}/a.VX\n"},
    };
    // clang-format on
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.label);
        const temp_folder folder;
        std::vector<recording> recordings;
        for (const auto& [name, state] : c.recordings) {
            if (state == kind::whole)
                vxgen::write_file(make_recording(vxfr::testing::numbered_sample{}), folder / name);
            if (state == kind::corrupt) vxgen::write_file(vxfr::testing::corrupt_after_two_rows(), folder / name);
            recordings.push_back({folder / name, {}});
        }
        const console seen = run(c.arguments, recordings);
        EXPECT_EQ(seen.status, c.status);
        EXPECT_EQ(seen.out, c.out);
        EXPECT_EQ(seen.err, in_folder(c.err, folder));
    }
}

// Many conversions at once, each with notes: every line that comes out is one of theirs, whole.
TEST(BatchRun, NotesOfConversionsAtOnceStayWholeLines) {
    constexpr int count = 24;
    const temp_folder folder;
    std::vector<recording> recordings;
    for (int k = 0; k < count; ++k) {
        const std::string path = folder / ("r" + std::to_string(k) + ".vx");
        vxgen::write_file(make_recording(vxfr::testing::numbered_sample{.rows = 40}), path);
        recordings.push_back({path, {}});
    }
    const console seen = run({"-j", "4", "--row-count-limit", "3"}, recordings);
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.err,
              "vxconvert: 24 recordings: 24 converted, 0 with warnings, 0 failed; outputs beside the recordings\n");
    const std::set<std::string> known = {"    ...reached row limit (--row-count-limit=3)",
                                         "    ...renaming output files...", "Done."};
    std::istringstream lines(seen.out);
    int done = 0;
    int reached = 0;
    for (std::string text; std::getline(lines, text);) {
        EXPECT_TRUE(known.contains(text)) << "a broken line: " << text;
        done += text == "Done." ? 1 : 0;
        reached += text.find("reached") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(done, count);
    EXPECT_EQ(reached, count * 13);  // 40 rows in files of 3: 13 files end on the limit
    EXPECT_EQ(seen.out.back(), '\n');
}

}  // namespace
}  // namespace vxconvert

/*
 * Runs whole batches through convert_recordings and compares the exit status, standard output and
 * standard error with the expected text. Recordings are written fresh into a temporary folder for
 * each case, and the "{}" in the expected text is replaced by that folder. Standard output is
 * compared as sorted lines, because parallel workers finish in any order. Standard error is
 * compared exactly, because failures are reported in argument order.
 */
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

// A missing recording is listed but never written.
enum class kind { whole, empty, corrupt, missing };

struct run_case {
    const char* label;
    std::vector<std::string> arguments;  // before the recordings
    std::vector<std::pair<const char*, kind>> recordings;
    int status;
    std::string out;  // with every recording's folder spelled "{}"; lines in any order
    std::string err;
};

struct console {
    int status;
    std::string out;
    std::string err;
};

// Appends the recording paths to the options, parses them, and runs the batch with both streams
// captured.
console run(std::vector<std::string> arguments, const std::vector<recording>& recordings) {
    for (const recording& r : recordings) arguments.push_back(r.path);
    const command_line line = parse_command_line(arguments);
    exit_status status;
    // Flushes output buffered earlier, so it does not leak into the capture.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = convert_recordings(line, recordings, std::nullopt, status);
    // Pushes any still-buffered stdout lines into the capture before it is read.
    std::fflush(stdout);
    std::string err = ::testing::internal::GetCapturedStderr();
    return {code, ::testing::internal::GetCapturedStdout(), std::move(err)};
}

std::string in_folder(std::string text, const temp_folder& folder) {
    // Each pass searches from the start again, so every "{}" is replaced.
    for (std::size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, folder.path());
    return text;
}

// The lines in order: recordings converting at once finish in any order.
std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    // Sorting makes the comparison ignore the order in which lines finished.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Failures come in argument order and the status is the first of them, however the workers'
// timing falls; each recording that converts gets a line naming it; -q leaves nothing but the
// failures and the warnings, the reader's line included.
TEST(BatchRun, ReportsInArgumentOrder) {
    // Printed by the reader itself on standard output, so quiet runs drop it.
    const std::string corrupted = "Input file corrupted, aborting...\n";
    // The slice starts past the 3 rows of a numbered sample, so it selects nothing.
    const std::string no_rows = "no rows written: the slice 5: selects none of the recording's 3 rows";
    // clang-format off
    const run_case cases[] = {
        {"all convert", {"-j", "3"}, {{"a.vx", kind::whole}, {"b.vx", kind::whole}, {"c.vx", kind::whole}},
         0,
         "{}/a.vx: converted, 3 rows -> {}/a.csv\n"
         "{}/b.vx: converted, 3 rows -> {}/b.csv\n"
         "{}/c.vx: converted, 3 rows -> {}/c.csv\n",
         "vxconvert: 3 recordings: 3 converted, 0 with warnings, 0 failed; outputs beside the recordings\n"},
        {"split", {"--row-count-limit", "2"}, {{"a.vx", kind::whole}},
         0, "    ...reached row limit (--row-count-limit=2)\n    ...renaming output files...\n"
         "{}/a.vx: converted, 3 rows -> {}/a-1.csv ... {}/a-2.csv (2 files)\n", ""},
        {"one row", {"--slice", "2:"}, {{"a.vx", kind::whole}},
         0, "{}/a.vx: converted, 1 row -> {}/a.csv\n", ""},
        {"no rows", {"--slice", "5:"}, {{"a.vx", kind::whole}},
         0, "{}/a.vx: converted with a warning, 0 rows -> {}/a.csv\n",
         "vxconvert: {}/a.vx: warning: " + no_rows + "\n"},
        {"no rows, quiet", {"-q", "--slice", "5:"}, {{"a.vx", kind::whole}},
         0, "", "vxconvert: {}/a.vx: warning: " + no_rows + "\n"},
        {"no rows, strict", {"--strict", "--slice", "5:", "-j", "2"}, {{"a.vx", kind::whole}, {"b.vx", kind::whole}},
         65, "",
         "vxconvert: {}/a.vx: 65: " + no_rows + "\n"
         "vxconvert: {}/b.vx: 65: " + no_rows + "\n"
         "vxconvert: 2 recordings: 0 converted, 0 with warnings, 2 failed; outputs beside the recordings\n"},
        {"a recording without rows", {"-j", "2"}, {{"a.vx", kind::whole}, {"b.vx", kind::empty}},
         0,
         "{}/a.vx: converted, 3 rows -> {}/a.csv\n"
         "{}/b.vx: converted with a warning, 0 rows -> {}/b.csv\n",
         "vxconvert: {}/b.vx: warning: no rows written: the recording holds no rows\n"
         "vxconvert: 2 recordings: 1 converted, 1 with warnings, 0 failed; outputs beside the recordings\n"},
        {"a corrupt one, then a missing one", {"-j", "3"},
         {{"a.vx", kind::whole}, {"b.vx", kind::corrupt}, {"c.vx", kind::missing}},
         7, "{}/a.vx: converted, 3 rows -> {}/a.csv\n",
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
        // A fresh folder for each case, so no output from an earlier case remains.
        const temp_folder folder;
        std::vector<recording> recordings;
        for (const auto& [name, state] : c.recordings) {
            if (state == kind::whole)
                vxgen::write_file(make_recording(vxfr::testing::numbered_sample{}), folder / name);
            if (state == kind::empty)
                vxgen::write_file(make_recording(vxfr::testing::numbered_sample{.rows = 0}), folder / name);
            if (state == kind::corrupt) vxgen::write_file(vxfr::testing::corrupt_after_two_rows(), folder / name);
            // Every kind is listed, including the missing one, whose file was never created.
            recordings.push_back({folder / name, {}});
        }
        const console seen = run(c.arguments, recordings);
        EXPECT_EQ(seen.status, c.status);
        // Standard output is order-free, because recordings converting at once finish in any
        // order.
        EXPECT_EQ(sorted_lines(seen.out), sorted_lines(in_folder(c.out, folder)));
        // Output is either empty or ends on a complete line.
        EXPECT_EQ(seen.out.empty() || seen.out.back() == '\n', true);
        // Standard error must match exactly, in argument order.
        EXPECT_EQ(seen.err, in_folder(c.err, folder));
    }
}

// Many conversions at once, each with notes: every line that comes out is one of theirs, whole.
TEST(BatchRun, NotesOfConversionsAtOnceStayWholeLines) {
    // 24 recordings of 40 rows each, split with a limit of 3: every recording gives 14 files, 13
    // of them full and a last one with a single row.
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
                                         "    ...renaming output files..."};
    std::set<std::string> closing;
    for (const recording& r : recordings) {
        // Drops the ".vx" ending to get the stem of the output names.
        const std::string stem = r.path.substr(0, r.path.size() - 3);
        // With 14 files the numbers take two digits, so the files run from -01 to -14.
        closing.insert(r.path + ": converted, 40 rows -> " + stem + "-01.csv ... " + stem + "-14.csv (14 files)");
    }
    std::istringstream lines(seen.out);
    int reached = 0;
    for (std::string text; std::getline(lines, text);) {
        // Erasing each closing line when it is seen makes a second copy of it fail.
        EXPECT_TRUE(known.contains(text) || closing.erase(text) == 1) << "a broken or repeated line: " << text;
        reached += text.find("reached") != std::string::npos ? 1 : 0;
    }
    EXPECT_TRUE(closing.empty()) << closing.size() << " recordings without their closing line";
    EXPECT_EQ(reached, count * 13);  // 40 rows in files of 3: 13 files end on the limit
    // Safe to index: the closing lines just matched mean the output is not empty.
    EXPECT_EQ(seen.out.back(), '\n');
}

}  // namespace
}  // namespace vxconvert

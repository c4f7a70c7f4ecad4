/*
 * Runs whole conversions through the CSV writer into fresh temporary folders and checks the files
 * they leave: splitting by row count, file size and file count, slicing, and numbered names padded
 * to the width of the file count. It also checks the notes sent to the sink and the console, the
 * report returned, throttled progress, cancellation, and refusals when the output cannot be
 * created, finished or named. Each case builds its own recording and folder, then compares file
 * contents, the list of names left in the folder and the count of open descriptors with what the
 * run should leave.
 */
#include "engine/conversion/conversion_driver.h"
#include "engine/writers/csv/csv_writer.h"
#include "support/core/error.h"
#include "tests/engine/recording_fixture.h"
#include "tools/vxgen/piped_stream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vxfr::testing {
namespace {

// Used as a slice stop, this value leaves the slice with no end.
constexpr std::uint64_t all_bits = std::numeric_limits<std::uint64_t>::max();
// Start 0, no stop, step 1: a slice that selects every record.
constexpr vxfr::slice every_record{0, all_bits, 1};

// One output file a case expects: its name inside the folder, and the record numbers it holds
// after the CSV header (none means header only).
struct expected_file {
    std::string name;
    std::vector<std::uint64_t> records;
};

// A limit of 0 means no limit. With 5 rows and a row limit of 2 the records split 1–2, 3–4, 5;
// with 4 rows the data ends exactly on the limit, and a third, header-only file follows. Eight
// rows at one row per file make nine files, so the suffixes stay one digit wide; nine rows make
// ten files, so the suffixes become -01 to -10.
struct split_case {
    const char* label;
    std::uint64_t rows;
    std::uint64_t row_limit;
    std::uint64_t size_limit;
    std::uint64_t max_files;
    vxfr::slice slice;
    std::vector<expected_file> files;
};

// Every final name exists beforehand with other content, so each row also shows that older files
// of the same name are replaced and that no temporary file is left.
TEST(ConversionDriver, SplitsSlicesAndNamesFiles) {
    // clang-format off
    const split_case cases[] = {
        {"fits one file", 3, 0, 0, 0, every_record, {{"run.csv", {1, 2, 3}}}},
        {"no rows: header only", 0, 0, 0, 0, every_record, {{"run.csv", {}}}},
        {"nine files are numbered -1 to -9", 8, 1, 0, 0, every_record,
         {{"run-1.csv", {1}}, {"run-2.csv", {2}}, {"run-3.csv", {3}}, {"run-4.csv", {4}}, {"run-5.csv", {5}},
          {"run-6.csv", {6}}, {"run-7.csv", {7}}, {"run-8.csv", {8}}, {"run-9.csv", {}}}},
        {"ten files are numbered -01 to -10", 9, 1, 0, 0, every_record,
         {{"run-01.csv", {1}}, {"run-02.csv", {2}}, {"run-03.csv", {3}}, {"run-04.csv", {4}}, {"run-05.csv", {5}},
          {"run-06.csv", {6}}, {"run-07.csv", {7}}, {"run-08.csv", {8}}, {"run-09.csv", {9}}, {"run-10.csv", {}}}},
        {"row limit, data ends inside a file", 5, 2, 0, 0, every_record,
         {{"run-1.csv", {1, 2}}, {"run-2.csv", {3, 4}}, {"run-3.csv", {5}}}},
        {"data ends on the row limit: one more header-only file", 4, 2, 0, 0, every_record,
         {{"run-1.csv", {1, 2}}, {"run-2.csv", {3, 4}}, {"run-3.csv", {}}}},
        {"size limit met exactly by header + 2 rows", 5, 0, 40, 0, every_record,
         {{"run-1.csv", {1, 2}}, {"run-2.csv", {3, 4}}, {"run-3.csv", {5}}}},
        {"one byte more lets a third row in", 5, 0, 41, 0, every_record,
         {{"run-1.csv", {1, 2, 3}}, {"run-2.csv", {4, 5}}}},
        {"data ends on the size limit", 4, 0, 40, 0, every_record,
         {{"run-1.csv", {1, 2}}, {"run-2.csv", {3, 4}}, {"run-3.csv", {}}}},
        {"header alone over the size limit: one row per file", 2, 0, 5, 0, every_record,
         {{"run-1.csv", {1}}, {"run-2.csv", {2}}, {"run-3.csv", {}}}},
        {"one file allowed, limit reached", 5, 2, 0, 1, every_record, {{"run.csv", {1, 2}}}},
        {"two files allowed", 5, 2, 0, 2, every_record, {{"run-1.csv", {1, 2}}, {"run-2.csv", {3, 4}}}},
        {"slice start and step", 7, 0, 0, 0, {2, all_bits, 2}, {{"run.csv", {2, 4, 6}}}},
        {"slice from 0: record numbers start at 1", 7, 0, 0, 0, {0, all_bits, 3}, {{"run.csv", {3, 6}}}},
        {"slice stop is written", 7, 0, 0, 0, {0, 4, 1}, {{"run.csv", {1, 2, 3, 4}}}},
        {"slice stop between steps", 7, 0, 0, 0, {2, 3, 2}, {{"run.csv", {2, 4}}}},
        {"slice step 0 means every record", 3, 0, 0, 0, {0, all_bits, 0}, {{"run.csv", {1, 2, 3}}}},
        {"slice start beyond the data", 3, 0, 0, 0, {10, all_bits, 1}, {{"run.csv", {}}}},
        {"slice stop on a row limit: no extra file", 6, 2, 0, 0, {0, 4, 1},
         {{"run-1.csv", {1, 2}}, {"run-2.csv", {3, 4}}}},
        {"slice and row limit together", 9, 2, 0, 0, {1, all_bits, 2},
         {{"run-1.csv", {1, 3}}, {"run-2.csv", {5, 7}}, {"run-3.csv", {9}}}},
    };
    // clang-format on
    for (const split_case& c : cases) {
        // Tags every failure inside this iteration with the case label.
        SCOPED_TRACE(c.label);
        const temp_folder folder;
        numbered_sample sample;
        sample.rows = c.rows;
        // Every expected name is written with "stale" content first, so matching contents
        // afterwards shows that the older file was replaced.
        for (const expected_file& f : c.files) write_file(folder / f.name, "stale\r\n");
        const vx::owned_file input = input_of(make_recording(sample));

        // No progress callback is given, so the progress interval of 262144 has no effect here;
        // the limits are given in the order size, rows, files.
        const std::vector<std::string> written = run_conversion(vx_to_csv, input.get(), folder / "run.csv", {}, 262144,
                                                                c.slice, {c.size_limit, c.row_limit, c.max_files});

        std::vector<std::string> expected_paths;
        std::vector<std::string> expected_names;
        for (const expected_file& f : c.files) {
            expected_paths.push_back(folder / f.name);
            expected_names.push_back(f.name);
            // `numbered_csv` builds the sample's header plus the listed records, so an empty list
            // expects a file with the header only.
            EXPECT_EQ(read_file(folder / f.name), numbered_csv(sample.comment, f.records)) << f.name;
        }
        // The returned paths must come in file order, which is also the order of the expected
        // list.
        EXPECT_EQ(written, expected_paths);
        std::sort(expected_names.begin(), expected_names.end());
        // The folder must hold exactly the expected names, so no temporary file and no extra stale
        // file may remain; `expected_names` is sorted because `folder.names()` is compared against
        // a sorted list.
        EXPECT_EQ(folder.names(), expected_names);
    }
}

// What one run left behind: the paths it reports, what reached the console, and the text of every
// note line.
struct captured_run {
    std::vector<std::string> written;
    std::string out;
    std::string err;
    std::string notes;  // the lines the sink got, all of them whole account lines
};

// When `notes` is set, a sink is installed that accepts only account notes, each a single line
// whose one newline is its last character. Standard output and standard error are captured around
// `execute` so the test can show that rows alone reach the console.
captured_run run_captured(std::FILE* input, conversion_settings settings, bool notes) {
    captured_run run;
    if (notes) {
        settings.notes = [&run](note_kind kind, const std::string& line) {
            EXPECT_EQ(kind, note_kind::account) << line;
            EXPECT_EQ(line.find('\n'), line.size() - 1) << "not one whole line: " << line;
            run.notes += line;
        };
    }
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // If `execute` throws, both captures are ended before the exception is rethrown, so a failing
    // run cannot leave the console captured for the assertions that follow.
    try {
        vx_to_csv_impl writer;
        run.written = writer.execute(input, std::move(settings)).files;
    } catch (...) {
        ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        throw;
    }
    // Standard error is taken first; any output at all there fails the row.
    run.err = ::testing::internal::GetCapturedStderr();
    run.out = ::testing::internal::GetCapturedStdout();
    return run;
}

// The notes reach the sink alone: the console gets nothing but the rows sent to standard output.
TEST(ConversionDriver, NotesGoToTheSink) {
    // One run over five rows: where the rows go, whether a notes sink is installed, the limits and
    // slice, and the exact note text and standard-output records expected.
    struct row {
        const char* label;
        bool to_stdout;
        bool notes;
        std::uint64_t row_limit;
        std::uint64_t size_limit;
        std::uint64_t max_files;
        vxfr::slice slice;
        std::string expected_notes;
        std::vector<std::uint64_t> stdout_records;  // the CSV expected on standard output
    };
    // clang-format off
    const row rows[] = {
        {"row limit", false, true, 2, 0, 0, every_record,
         "    ...reached row limit (--row-count-limit=2)\n"
         "    ...reached row limit (--row-count-limit=2)\n"
         "    ...renaming output files...\n",
         {}},
        {"size limit", false, true, 0, 40, 0, every_record,
         "    ...reached file size limit (--file-size-limit=40)\n"
         "    ...reached file size limit (--file-size-limit=40)\n"
         "    ...renaming output files...\n",
         {}},
        {"end of slice", false, true, 0, 0, 0, {1, 3, 2},
         "    ...reached end of slice (--slice[1:3:2])\n",
         {}},
        {"maximum files", false, true, 1, 0, 1, every_record,
         "    ...reached row limit (--row-count-limit=1)\n"
         "    ...exceeded maximum output files (use --max-output-files to increase limit)\n",
         {}},
        {"second of two files allowed", false, true, 1, 0, 2, every_record,
         "    ...reached row limit (--row-count-limit=1)\n"
         "    ...reached row limit (--row-count-limit=1)\n"
         "    ...exceeded maximum output files (use --max-output-files to increase limit)\n"
         "    ...renaming output files...\n",
         {}},
        {"end of slice, step 1", false, true, 0, 0, 0, {2, 5, 1},
         "    ...reached end of slice (--slice[2:5:1])\n",
         {}},
        {"no limit", false, true, 0, 0, 0, every_record, "", {}},
        {"notes off", false, false, 2, 0, 0, every_record, "", {}},
        {"rows on standard output", true, true, 0, 0, 0, {0, 2, 1},
         "    ...reached end of slice (--slice[0:2:1])\n",
         {1, 2}},
        {"standard output ignores every limit", true, true, 1, 5, 1, every_record, "", {1, 2, 3, 4, 5}},
        {"standard output, notes off", true, false, 0, 0, 0, every_record, "", {1, 2, 3, 4, 5}},
    };
    // clang-format on
    for (const row& r : rows) {
        // Tags every failure inside this iteration with the row label.
        SCOPED_TRACE(r.label);
        const temp_folder folder;
        numbered_sample sample;
        sample.rows = 5;
        const vx::owned_file input = input_of(make_recording(sample));
        conversion_settings settings;
        // An empty output name sends the rows to standard output instead of to a file.
        settings.output_name = r.to_stdout ? "" : folder / "run.csv";
        // The limits are given in the order size, rows, files.
        settings.limits = {r.size_limit, r.row_limit, r.max_files};
        settings.slice = r.slice;

        const captured_run run = run_captured(input.get(), std::move(settings), r.notes);

        EXPECT_EQ(run.notes, r.expected_notes);
        EXPECT_EQ(run.err, "");
        // Rows sent to standard output ignore every limit and create no file, although the end of
        // a slice still stops them and is noted.
        if (r.to_stdout) {
            EXPECT_EQ(run.out, numbered_csv(sample.comment, r.stdout_records));
            EXPECT_TRUE(run.written.empty());
            EXPECT_TRUE(folder.names().empty());
        } else {
            // Rows written to files never reach the console.
            EXPECT_EQ(run.out, "");
            EXPECT_FALSE(run.written.empty());
        }
    }
}

// The report says that max_output_files ended a conversion only when rows were left: the last file
// allowed may hold the last row.
TEST(ConversionDriver, FileLimitIsReportedOnlyWhenRowsWereLeft) {
    // `rows_written` is the count the report gives, which falls short of `rows` when the file
    // limit cut the data off.
    struct row {
        const char* label;
        std::uint64_t rows;
        std::uint64_t row_limit;
        std::uint64_t max_files;
        data_end::kind end;
        std::uint64_t rows_written;
    };
    // In the first row, one two-row file holds records 1–2 and three rows are left, so the report
    // gives the file limit. In the fourth row, four rows at a limit of 2 end exactly in the second
    // file allowed, so the data counts as whole.
    const row rows[] = {
        {"one file of five rows", 5, 2, 1, data_end::kind::file_limit, 2},
        {"two files of five rows", 5, 2, 2, data_end::kind::file_limit, 4},
        {"the data ends in the last file allowed", 5, 2, 3, data_end::kind::whole, 5},
        {"the data ends with the last file allowed", 4, 2, 2, data_end::kind::whole, 4},
        {"no row limit: one file holds all", 5, 0, 1, data_end::kind::whole, 5},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        const temp_folder folder;
        numbered_sample sample;
        sample.rows = r.rows;
        const vx::owned_file input = input_of(make_recording(sample));
        vx_to_csv_impl writer;
        conversion_settings settings;
        settings.output_name = folder / "run.csv";
        settings.limits = {0, r.row_limit, r.max_files};
        // `execute` returns the report directly; here no sink and no console capture are involved.
        const conversion_report report = writer.execute(input.get(), std::move(settings));
        EXPECT_EQ(report.end.how, r.end);
        EXPECT_EQ(report.rows, r.rows_written);
        EXPECT_EQ(report.files.size(), folder.names().size());
        // `end.files` carries the file count only when the file limit ended the run; it is 0
        // otherwise.
        EXPECT_EQ(report.end.files, r.end == data_end::kind::file_limit ? r.max_files : 0);
        // After a successful run every reported file has its final name, so none may still contain
        // "-temp-".
        for (const std::string& name : report.files) EXPECT_EQ(name.find("-temp-"), std::string::npos) << name;
    }
}

// Records every fraction passed to the callback; returning true each time lets the run go on.
struct progress_log {
    std::vector<double> fractions;
    progress_callback callback() {
        return [this](double fraction) {
            fractions.push_back(fraction);
            return true;
        };
    }
};

// With an interval larger than the recording only the first throttled call (threshold 0) and the
// call after each closed file reach the callback.
TEST(ConversionDriver, ProgressIsThrottledAndReachesOne) {
    struct row {
        std::uint64_t rows;
        std::uint64_t row_limit;
        std::size_t files;
    };
    // Each row gives rows, row limit, files made. For example, 6 rows at a limit of 2 fill three
    // files and end exactly on the limit, which adds a fourth, header-only file; 6 rows at a limit
    // of 4 make files of 4 and 2 rows.
    const row rows[] = {{0, 0, 1}, {6, 0, 1}, {6, 4, 2}, {6, 2, 4}};
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.rows << " rows, limit " << r.row_limit);
        const temp_folder folder;
        numbered_sample sample;
        sample.rows = r.rows;
        const vxgen::recording recording = make_recording(sample);
        // The total byte size of the written recording is what progress is measured against.
        const auto file_size = static_cast<double>(vxgen::write(recording).size());
        const vx::owned_file input = input_of(recording);
        progress_log log;

        // The interval of 1 << 30 bytes is larger than any of these recordings, so only the first
        // throttled call and the call after each closed file get through.
        const auto written = run_conversion(vx_to_csv, input.get(), folder / "run.csv", log.callback(), 1u << 30,
                                            every_record, {0, r.row_limit, 0});

        ASSERT_EQ(written.size(), r.files);
        // One call at the start plus one per closed file.
        ASSERT_EQ(log.fractions.size(), 1 + r.files);
        // The first fraction reported is the header's share of the file, so the first call comes
        // once the header has been read.
        EXPECT_DOUBLE_EQ(log.fractions.front(), static_cast<double>(vxgen::header_size(recording)) / file_size);
        EXPECT_TRUE(std::is_sorted(log.fractions.begin(), log.fractions.end()));
        EXPECT_DOUBLE_EQ(log.fractions.back(), 1.0);
    }
}

// A pipe has no size to measure progress against.
TEST(ConversionDriver, ProgressFromAPipeStaysFinite) {
    const temp_folder folder;
    numbered_sample sample;
    sample.rows = 6;
    const std::string bytes = vxgen::write(make_recording(sample));
    // A pipe has no size, so the reader cannot find a total to divide by.
    const vxgen::piped_stream input(bytes);
    progress_log log;

    // An interval of 0 lets every throttled call through; six rows at a limit of 2 make three full
    // files plus a header-only fourth.
    const auto written =
        run_conversion(vx_to_csv, input.get(), folder / "run.csv", log.callback(), 0, every_record, {0, 2, 0});

    EXPECT_EQ(written.size(), 4u);
    ASSERT_FALSE(log.fractions.empty());
    // With no size to measure against, every fraction stays 0 rather than becoming infinite or
    // NaN.
    for (double fraction : log.fractions) EXPECT_EQ(fraction, 0.0);
    EXPECT_EQ(read_file(folder / "run-3.csv"), numbered_csv(sample.comment, {5, 6}));
}

// Answering false on the k-th call stops the run there: nothing is renamed or reported, the
// temporary files stay as they were, and no output descriptor stays open.
TEST(ConversionDriver, CancellationKeepsTemporaryFiles) {
    struct row {
        int cancel_at_call;
        std::vector<expected_file> left;
    };
    // Cancelling on the first call leaves the first temporary file with its header only; on the
    // second call, after the first file closed with rows 1–2; on the third call, after a second
    // file with rows 3–4.
    const row rows[] = {
        {1, {{"run-temp-1.csv", {}}}},
        {2, {{"run-temp-1.csv", {1, 2}}}},
        {3, {{"run-temp-1.csv", {1, 2}}, {"run-temp-2.csv", {3, 4}}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.cancel_at_call);
        const temp_folder folder;
        numbered_sample sample;
        sample.rows = 5;
        const vx::owned_file input = input_of(make_recording(sample));
        int calls = 0;
        // Returns false on exactly the `cancel_at_call`-th call and true on every call before it.
        const progress_callback cancel = [&](double) { return ++calls < r.cancel_at_call; };
        // Counted before the run, so any descriptor the cancelled run leaves open shows as a
        // difference.
        const std::size_t descriptors = open_descriptor_count();

        try {
            run_conversion(vx_to_csv, input.get(), folder / "run.csv", cancel, 1u << 30, every_record, {0, 2, 0});
            ADD_FAILURE() << "not cancelled";
        } catch (const exception& e) {
            // The cancellation surfaces as an exception with code 12.
            EXPECT_EQ(e.code(), 12);
            EXPECT_STREQ(e.what(), "12: Cancelled");
        }

        // The run must stop at the cancelling call and make no further calls.
        EXPECT_EQ(calls, r.cancel_at_call);
        EXPECT_EQ(open_descriptor_count(), descriptors);
        std::vector<std::string> names;
        for (const expected_file& f : r.left) {
            names.push_back(f.name);
            EXPECT_EQ(read_file(folder / f.name), numbered_csv(sample.comment, f.records)) << f.name;
        }
        // Only the temporary files remain, under their temporary names: nothing was renamed.
        EXPECT_EQ(folder.names(), names);
    }
}

// A run that cannot create, finish or name its output fails with code 3, reports nothing and
// keeps no descriptor open.
TEST(ConversionDriver, OutputFailuresAreErrors) {
    // `prepare` sets up the folder before the run; `names_after` is what the folder must hold once
    // the run has failed.
    struct row {
        const char* label;
        void (*prepare)(const temp_folder&);
        const char* output;
        std::uint64_t row_limit;
        const char* what_prefix;
        std::vector<std::string> names_after;
        bool disk_full = false;
    };
    // clang-format off
    const row rows[] = {
        {"folder missing", [](const temp_folder&) {}, "missing/run.csv", 0, "3: Failed to open output file: the folder ", {}},
        {"temporary name held by a link", [](const temp_folder& f) { ASSERT_EQ(symlink("victim.txt", (f / "run-temp-1.csv").c_str()), 0); },
         "run.csv", 0, "3: Not writing to ", {"run-temp-1.csv"}},
        {"full disk, noticed when the file is closed", [](const temp_folder&) {}, "run.csv", 0,
         "3: Unknown error writing file (27: ", {"run-temp-1.csv"}, true},
        {"final name taken by a folder",
         [](const temp_folder& f) {
             // A file inside the folder makes it non-empty, so renaming onto the folder's name
             // cannot simply replace it.
             ASSERT_EQ(mkdir((f / "run.csv").c_str(), 0700), 0);
             write_file(f / "run.csv/keep", "x");
         },
         "run.csv", 0, "3: Not replacing ", {"run.csv"}},
        {"numbered name taken by a folder: no file is renamed",
         [](const temp_folder& f) {
             // With a row limit of 2, the first file is written under its temporary name before
             // the run meets the folder at run-2.csv; that file then keeps its temporary name.
             ASSERT_EQ(mkdir((f / "run-2.csv").c_str(), 0700), 0);
             write_file(f / "run-2.csv/keep", "x");
         },
         "run.csv", 2, "3: Not replacing ", {"run-2.csv", "run-temp-1.csv"}},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        const temp_folder folder;
        // Called through the row's function pointer; most rows have nothing to prepare.
        r.prepare(folder);
        numbered_sample sample;
        sample.rows = 3;
        const vx::owned_file input = input_of(make_recording(sample));
        const std::size_t descriptors = open_descriptor_count();

        try {
            // The size cap is made inside the try block, so it lasts only for the run, and only
            // for the row that simulates a full disk.
            std::optional<file_size_cap> full;
            if (r.disk_full) full.emplace(0);
            run_conversion(vx_to_csv, input.get(), folder / r.output, {}, 262144, every_record, {0, r.row_limit, 0});
            ADD_FAILURE() << "no error";
        } catch (const exception& e) {
            EXPECT_EQ(e.code(), 3);
            // `rfind(prefix, 0) == 0` checks that the message begins with the prefix; the rest of
            // the text varies with the path and the system error.
            EXPECT_EQ(std::string(e.what()).rfind(r.what_prefix, 0), 0u) << e.what();
        }

        // The descriptor count must match the count taken before the run, so every failure path
        // closes what it opened.
        EXPECT_EQ(open_descriptor_count(), descriptors);
        EXPECT_EQ(folder.names(), r.names_after);
    }
}

// An output is renamed over a regular file only: anything else under the final name stays as it
// was and the run fails with code 3 before it writes the file that would get that name.
TEST(ConversionDriver, NeverRenamesOverWhatIsNotARegularFile) {
    // Each row makes one kind of non-regular file under the name an output would be renamed to.
    struct row {
        const char* label;
        // Makes the thing at `path`; false when this machine cannot (a device node needs root).
        bool (*make)(const std::string& path);
        const char* kind;         // as the message names it
        std::uint64_t row_limit;  // 2 splits the three rows, so the thing is at the numbered name
    };
    // clang-format off
    const row rows[] = {
        {"FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }, "a FIFO", 0},
        {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; }, "a folder", 0},
        {"empty folder at a numbered name", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; },
         "a folder", 2},
        {"symbolic link",
         [](const std::string& p) {
             write_file(p + ".target", "kept\n");
             return symlink((p + ".target").c_str(), p.c_str()) == 0;
         },
         "a symbolic link", 0},
        {"dangling symbolic link", [](const std::string& p) { return symlink("nowhere", p.c_str()) == 0; },
         "a symbolic link", 0},
        {"socket", make_socket_file, "a socket", 0},
        // The numbers of /dev/null, but a node of the test's own folder.
        {"character device",
         [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         "a character device", 0},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        const temp_folder folder;
        // With a row limit of 2 the three rows split, so the object sits at the second file's
        // numbered name instead of the single final name.
        const std::string taken = folder / (r.row_limit == 0 ? "run.csv" : "run-2.csv");
        // A kind this machine cannot make is reported on the console and skipped rather than
        // failed.
        if (!r.make(taken)) {
            std::printf("not tested on this machine: %s (%s)\n", r.label, std::strerror(errno));
            continue;
        }
        // `lstat` does not follow links, so a symbolic link is compared as itself rather than
        // through its target.
        struct stat before {};
        ASSERT_EQ(lstat(taken.c_str(), &before), 0);
        // Refused before the file that would get the name is begun.
        std::vector<std::string> expected_names = folder.names();
        // When the object is at run-2.csv, the first file is written before the refusal and keeps
        // its temporary name.
        if (r.row_limit != 0) expected_names.push_back("run-temp-1.csv");
        std::sort(expected_names.begin(), expected_names.end());
        numbered_sample sample;
        sample.rows = 3;
        const vx::owned_file input = input_of(make_recording(sample));

        try {
            run_conversion(vx_to_csv, input.get(), folder / "run.csv", {}, 262144, every_record, {0, r.row_limit, 0});
            ADD_FAILURE() << "no error";
        } catch (const exception& e) {
            // The message names the path refused and what kind of object it holds.
            EXPECT_EQ(e.what(), "3: Not replacing " + taken + ": it is " + r.kind + ", not a regular file");
        }

        struct stat after {};
        ASSERT_EQ(lstat(taken.c_str(), &after), 0);
        // The same inode and mode show that the object was neither replaced nor changed.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(folder.names(), expected_names);
        // For the link with a target, the target's content must also stay untouched.
        if (std::string_view(r.label) == "symbolic link") {
            EXPECT_EQ(read_file(taken + ".target"), "kept\n");
        }
    }
}

}  // namespace
}  // namespace vxfr::testing

/*
 * Tests for the MAT writer: each test builds a recording from a row table, converts it through
 * `vx_to_mat` or a `vx_to_mat_s` object, and checks output names, counters, progress fractions,
 * error codes or remarks. The read-back test converts every case first and then runs one Python
 * script (`VX_MAT_READ_SCRIPT`) over all outputs; `read_with_scipy` parses its `key=value` lines
 * into per-file maps that are compared with hex strings of the expected bytes. A `tmpfile` defined
 * here lets tests make temporary-file creation fail through a global counter, which must be set to
 * -1 again after each run. Open-descriptor counts taken before and after a failing run show that
 * nothing is left open.
 */
#include "engine/writers/mat/mat_writer.h"
#include "support/core/error.h"
#include "support/core/version.h"
#include "tests/engine/recording_fixture.h"
#include "tests/engine/row_table_fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Fault injection: the writer creates its temporary files through tmpfile, which this executable
// defines in place of the C library's. Once `temporary_files_left` reaches 0 the next ones fail
// (negative: never).
namespace {
// Tests set this just before `execute` and put it back to -1 straight afterwards, so later cases
// and tests create temporary files normally.
long temporary_files_left = -1;
}  // namespace

// With C linkage in the executable, this definition is found before the C library's, and
// `dlsym(RTLD_NEXT, ...)` finds the next `tmpfile` in lookup order so real files can still be
// made.
extern "C" std::FILE* tmpfile() {
    using create_function = std::FILE* (*)();
    // A function-local static, so the lookup runs only on the first call.
    static const auto next = reinterpret_cast<create_function>(dlsym(RTLD_NEXT, "tmpfile"));
    // Example: with the counter at 1, the first call decrements it to 0 and creates a real file,
    // and the second returns null with `errno` set to `EMFILE`, whose text is the "Too many open
    // files" the failure test expects.
    if (temporary_files_left == 0) {
        errno = EMFILE;
        return nullptr;
    }
    // Negative values are never decremented, so they never reach 0 and never inject a failure.
    if (temporary_files_left > 0) --temporary_files_left;
    return next();
}

namespace vxfr::testing {
namespace {

// Absolute interpreter path used to build the shell command in `read_with_scipy`.
constexpr const char* python = "/usr/bin/python3";
// Passed as the record selection in the `run_conversion` calls below; its second field is the
// largest 64-bit value.
constexpr vxfr::slice every_record{0, std::numeric_limits<std::uint64_t>::max(), 1};

using mat_contents = std::map<std::string, std::vector<std::string>>;

// What SciPy reads from each file: key -> values, in the order printed by the script.
std::map<std::string, mat_contents> read_with_scipy(const std::vector<std::string>& paths) {
    // Script and paths are each wrapped in plain single quotes for the shell, so none of them may
    // contain a single quote.
    std::string command = std::string(python) + " '" + VX_MAT_READ_SCRIPT + "'";
    for (const std::string& path : paths) command += " '" + path + "'";
    // Standard error is merged into the pipe so that a Python error ends up in the exception
    // message below.
    command += " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("popen failed");
    std::string output;
    char buffer[65536];
    // `fread` returns 0 at end of stream or on error, which ends the loop either way.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    // `pclose` gives the wait status; any nonzero value, whether an exit code or a signal, is
    // treated as failure.
    const int status = pclose(pipe);
    if (status != 0) throw std::runtime_error("SciPy could not read the files:\n" + output);

    std::map<std::string, mat_contents> files;
    mat_contents* current = nullptr;
    // Each line must be `key=value`, split at the first `=`, so values may themselves contain `=`.
    // A `file=` line selects the map for that path, and every other key appends to a vector, so
    // repeated keys such as one legend entry per line keep their order. Lines before the first
    // `file=` are dropped, and a line without `=`, including an empty one, throws.
    for (std::size_t at = 0; at < output.size();) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(at, end - at);
        // When the output does not end in a newline, `at` goes past the size and the loop
        // condition ends the parse.
        at = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) throw std::runtime_error("unexpected output: " + line);
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "file") {
            // `std::map` does not invalidate pointers on insertion, so `current` stays valid while
            // later files are added.
            current = &files[value];
        } else if (current != nullptr) {
            (*current)[key].push_back(value);
        }
    }
    return files;
}

// Two lowercase digits per byte, high nibble first; for example, bytes 0xC2 0xB0 become "c2b0".
std::string hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

// Copies the doubles' in-memory bytes in host order, which is what the comparison uses against the
// matrix the script reports as "<f8".
std::string doubles_hex(const std::vector<double>& values) {
    std::string bytes(values.size() * sizeof(double), '\0');
    // An empty vector's `data()` may be null, and `memcpy` must not receive null, so the copy is
    // skipped.
    if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return hex(bytes);
}

// One read-back scenario: the table to convert, the row limit passed to the conversion (0 gives a
// single `run.mat`), and the legend, timestamp and per-file row ranges expected back.
struct read_back_case {
    const char* label;
    row_table table;
    std::uint64_t row_limit;
    std::vector<std::string> legend;
    std::string timestamp;
    std::vector<expected_file> files;
    std::optional<std::string> stored_comment;  // when it differs from the header text
};

TEST(MatWriter, SciPyReadsEveryFileBack) {
    // UTF-8 bytes of U+FFFD, the replacement character expected where the header holds the
    // ill-formed byte 0xFF.
    const std::string fffd = "\xEF\xBF\xBD";
    // clang-format off
    const read_back_case cases[] = {
        {"ASCII header, three columns",
         {"% Tarn bench run\r\n% Acquired 2024-05-06 07:08:09\r\n% time, volts, amps\r\n", 3, 5}, 0,
         {"time", "volts", "amps"}, "2024-05-06 07:08:09", {{"run.mat", 0, 5}}, {}},
        {"units with non-ASCII characters", {"% Probe \xC2\xB0" "C\r\n% T \xC2\xB0" "C, U \xC2\xB5V\r\n", 2, 4}, 0,
         {"T \xC2\xB0" "C", "U \xC2\xB5V"}, "", {{"run.mat", 0, 4}}, {}},
        {"four-byte character and an ill-formed byte", {"% clef \xF0\x9D\x84\x9E, bad \xFF\r\n", 2, 2}, 0,
         {"clef \xF0\x9D\x84\x9E", "bad " + fffd}, "", {{"run.mat", 0, 2}},
         "% clef \xF0\x9D\x84\x9E, bad " + fffd + "\r\n"},
        {"legend padded with ?", {"# a, b\r\n", 4, 1}, 0, {"a", "b", "?", "?"}, "", {{"run.mat", 0, 1}}, {}},
        {"legend keeps duplicates", {"x, x\r\n", 2, 1}, 0, {"x", "x"}, "", {{"run.mat", 0, 1}}, {}},
        {"empty header text", {"", 2, 3}, 0, {"?", "?"}, "", {{"run.mat", 0, 3}}, {}},
        {"no rows: a 0 x c matrix and every field", {"a, b\r\n", 2, 0}, 0, {"a", "b"}, "", {{"run.mat", 0, 0}}, {}},
        {"split: each file holds its own rows", {"a, b\r\n", 2, 5}, 2, {"a", "b"}, "",
         {{"run-1.mat", 0, 2}, {"run-2.mat", 2, 2}, {"run-3.mat", 4, 1}}, {}},
        {"data ends on the row limit", {"a, b\r\n", 2, 4}, 2, {"a", "b"}, "",
         {{"run-1.mat", 0, 2}, {"run-2.mat", 2, 2}, {"run-3.mat", 4, 0}}, {}},
        {"rows span several staging and copy blocks", {"a, b, c\r\n", 3, 100000}, 0, {"a", "b", "c"}, "",
         {{"run.mat", 0, 100000}}, {}},
    };
    // clang-format on
    // SciPy takes seconds to start: convert everything first, then read every file in one run.
    std::vector<std::unique_ptr<temp_folder>> folders;
    // Every path from every case, so the script runs once for all of them.
    std::vector<std::string> all_outputs;
    for (const read_back_case& c : cases) {
        SCOPED_TRACE(c.label);
        // Folders are kept in `unique_ptr`s so that `dir` stays valid as the vector grows and the
        // files still exist when the script reads them.
        const temp_folder& dir = *folders.emplace_back(std::make_unique<temp_folder>());
        const vx::owned_file input = input_of(table_recording(c.table));
        // The row limit goes in the middle slot of the limits; for example, 5 rows with limit 2
        // give `run-1.mat` to `run-3.mat`, and 4 rows with limit 2 still open a third file holding
        // 0 rows.
        const std::vector<std::string> outputs =
            run_conversion(vx_to_mat, input.get(), dir / "run.mat", {}, 262144, every_record, {0, c.row_limit, 0});
        std::vector<std::string> expected_outputs;
        std::vector<std::string> expected_names;
        for (const expected_file& file : c.files) {
            expected_outputs.push_back(dir / file.name);
            expected_names.push_back(file.name);
        }
        EXPECT_EQ(outputs, expected_outputs);
        // The folder listing must equal the outputs, so no temporary file is left beside them.
        EXPECT_EQ(dir.names(), expected_names);
        all_outputs.insert(all_outputs.end(), outputs.begin(), outputs.end());
    }

    // The maps are keyed by the same paths the conversions returned, which the lookups below rely
    // on.
    std::map<std::string, mat_contents> read = read_with_scipy(all_outputs);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const read_back_case& c = cases[k];
        SCOPED_TRACE(c.label);
        std::vector<std::string> legend_hex;
        for (const std::string& name : c.legend) legend_hex.push_back(hex(name));
        const std::string columns = std::to_string(c.table.columns);
        for (const expected_file& file : c.files) {
            SCOPED_TRACE(file.name);
            // Stops this case before `read[...]` would silently create an empty entry for a file
            // the script did not report.
            ASSERT_EQ(read.count(*folders[k] / file.name), 1u);
            mat_contents& got = read[*folders[k] / file.name];
            // The expected matrix is this file's slice of the table, starting at `first_row` and
            // running for `rows` rows.
            const std::string data = doubles_hex(table_rows(c.table, file.first_row, file.rows));
            EXPECT_EQ(got["variables"], std::vector<std::string>{"tarn"});
            EXPECT_EQ(got["shape"], std::vector<std::string>{"1x1"});
            EXPECT_EQ(got["fields"], std::vector<std::string>{"comment,data,legend,version,timestamp"});
            // The header text is expected unchanged unless the case gives the replaced form it
            // should be stored as.
            EXPECT_EQ(got["comment"], std::vector<std::string>{hex(c.stored_comment.value_or(c.table.comment))});
            EXPECT_EQ(got["data_type"], std::vector<std::string>{"<f8"});
            EXPECT_EQ(got["data_shape"], std::vector<std::string>{std::to_string(file.rows) + "x" + columns});
            ASSERT_EQ(got["data"].size(), 1u);
            // A plain boolean check, so that a mismatch does not print two hex strings that reach
            // megabytes for the 100000-row case.
            EXPECT_TRUE(got["data"].front() == data) << "the data matrix differs";
            EXPECT_EQ(got["legend_shape"], std::vector<std::string>{"1x" + columns});
            EXPECT_EQ(got["legend"], legend_hex);
            EXPECT_EQ(got["version"], std::vector<std::string>{hex(vx_version_string())});
            EXPECT_EQ(got["timestamp"], std::vector<std::string>{hex(c.timestamp)});
        }
    }
}

struct count_case {
    const char* label;
    row_table table;
};

// The size limit and the progress estimate rest on these counters: every byte of the file is
// counted once, and nothing is left staged.
TEST(MatWriter, CountsEveryByteItWrites) {
    // Sizes chosen to cover an empty matrix, a single value, odd byte counts with a multibyte
    // header, and data spanning several staging blocks.
    const count_case cases[] = {
        {"no rows", {"% a\r\n", 1, 0}},
        {"one value", {"% a\r\n", 1, 1}},
        {"odd sizes and a non-ASCII header", {"% \xC2\xB5V, b, c, d, e\r\n", 5, 7}},
        {"several staging blocks", {"% a, b, c\r\n", 3, 100000}},
    };
    for (const count_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_folder dir;
        const vx::owned_file input = input_of(table_recording(c.table));
        // A writer object is used instead of `vx_to_mat` so that its counters can be read after
        // `execute`.
        vx_to_mat_s writer;
        conversion_settings settings;
        settings.output_name = dir / "run.mat";
        const std::vector<std::string> outputs = writer.execute(input.get(), std::move(settings)).files;
        ASSERT_EQ(outputs.size(), 1u);
        // The counted total must equal the actual file size, so no byte is counted twice or
        // missed.
        EXPECT_EQ(writer.counters().bytes_written, read_file(outputs.front()).size());
        EXPECT_EQ(writer.counters().bytes_pending, 0u);
    }
}

// Copying the staged columns is most of the work for a large file; progress must keep moving
// through it and end at exactly 1.
TEST(MatWriter, ProgressMovesWhileColumnsAreCopied) {
    temp_folder dir;
    const vx::owned_file input = input_of(table_recording({"% a, b, c\r\n", 3, 100000}));
    std::vector<double> fractions;
    vx_to_mat_s writer;
    conversion_settings settings;
    settings.output_name = dir / "run.mat";
    settings.callback_interval = 16384;
    settings.progress = [&fractions](double fraction) {
        fractions.push_back(fraction);
        return true;
    };
    writer.execute(input.get(), std::move(settings));
    // At least two calls are needed for the step checks to run at all.
    ASSERT_GE(fractions.size(), 2u);
    EXPECT_EQ(fractions.back(), 1.0);
    for (std::size_t i = 1; i < fractions.size(); ++i) {
        EXPECT_GE(fractions[i], fractions[i - 1]) << "call " << i;
        // No step may exceed 0.05, so progress from near 0 to 1 needs at least about 20 calls and
        // cannot jump across the column copy.
        EXPECT_LT(fractions[i] - fractions[i - 1], 0.05) << "call " << i;
    }
}

// `files_before_failure` is copied into `temporary_files_left`, and `row_limit` into the settings.
struct temporary_file_case {
    const char* label;
    long files_before_failure;  // temporary files that can still be created
    std::uint64_t row_limit;
    std::vector<std::string> names;  // left in the folder
};

// Stages every file, as for a recording whose rows cannot be foreseen.
class staging_mat_writer : public vx_to_mat_s {
protected:
    std::optional<std::uint64_t> rows_foreseen() override { return std::nullopt; }
};

TEST(MatWriter, TemporaryFileFailureIsCode4AndLeavesNoDescriptor) {
    // With 0 the first `tmpfile` call fails. With 1 and a row limit of 2 on 4 rows, the first file
    // stages and the second file's staging fails; in both cases the temporary output names stay in
    // the folder.
    const temporary_file_case cases[] = {
        {"the staging file cannot be created", 0, 0, {"run-temp-1.mat"}},
        {"the second output file's staging file cannot be created", 1, 2, {"run-temp-1.mat", "run-temp-2.mat"}},
    };
    for (const temporary_file_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_folder dir;
        const vx::owned_file input = input_of(table_recording({"% a, b, c\r\n", 3, 4}));
        // Counted after the input is open, so only descriptors the writer opens affect the
        // comparison.
        const std::size_t descriptors = open_descriptor_count();
        temporary_files_left = c.files_before_failure;
        std::optional<exception> failure;
        staging_mat_writer writer;
        conversion_settings settings;
        settings.output_name = dir / "run.mat";
        settings.limits.row_count_limit = c.row_limit;
        try {
            writer.execute(input.get(), std::move(settings));
        } catch (const exception& e) {
            failure = e;
        }
        // Reset before any `ASSERT`, because a failing `ASSERT` returns from the test and would
        // otherwise leave injection on for later tests.
        temporary_files_left = -1;
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->code(), 4);
        // The message carries the code, then the `errno` number and its system text in
        // parentheses.
        EXPECT_STREQ(failure->what(), "4: Failed to open temporary file (24: Too many open files)");
        EXPECT_EQ(open_descriptor_count(), descriptors);
        EXPECT_EQ(dir.names(), c.names);
    }
}

// The disk is full from the first byte, which shows once the output's buffer is flushed: the footer fails
// part-way, the run fails with code 3 and nothing keeps a descriptor or gets the final name.
TEST(MatWriter, OutputFailureInTheFooterIsReported) {
    const row_table tables[] = {
        {"% a, b, c\r\n", 3, 100000},  // fails while copying the columns
        {"% a, b, c\r\n", 3, 2},       // fails when the first element is patched
    };
    for (const row_table& table : tables) {
        SCOPED_TRACE(table.rows);
        temp_folder dir;
        const vx::owned_file input = input_of(table_recording(table));
        const std::size_t descriptors = open_descriptor_count();
        try {
            // Declared inside the `try`, so the cap is released during unwinding, before the
            // descriptor and name checks run.
            const file_size_cap full_at(0);
            run_conversion(vx_to_mat, input.get(), dir / "run.mat", {}, 262144, every_record, {0, 0, 0});
            // Reached only if the conversion returned normally.
            ADD_FAILURE() << "a file on a full device was reported as written";
        } catch (const exception& e) {
            // Whichever call meets the full device, the system's reason is in the message.
            EXPECT_EQ(e.code(), 3) << e.what();
            EXPECT_NE(std::string(e.what()).find(" (27: File too large)"), std::string::npos) << e.what();
        }
        EXPECT_EQ(open_descriptor_count(), descriptors);
        // Only the temporary name exists; the final `run.mat` is never created.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"run-temp-1.mat"});
    }
}

struct limit_case {
    std::uint64_t limit;
    bool noted;
};

TEST(MatWriter, NotesOnlyALimitAboveTheMaximum) {
    // Limits at and below `mat_file_size_limit` give no remark, including 0; every limit above it
    // gives the remark.
    const limit_case cases[] = {
        {0, false},
        {1000, false},
        {std::uint64_t{1} << 30, false},
        {mat_file_size_limit, false},
        {mat_file_size_limit + 1, true},
        {std::uint64_t{2} << 30, true},
        {std::numeric_limits<std::uint64_t>::max(), true},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.limit);
        temp_folder dir;
        const vx::owned_file input = input_of(table_recording({"% a\r\n", 1, 2}));
        conversion_settings settings;
        settings.output_name = dir / "run.mat";
        settings.limits.file_size_limit = c.limit;
        std::string remarks;
        // Only remark lines are kept, so other note kinds do not affect the comparison.
        settings.notes = [&remarks](note_kind kind, const std::string& line) {
            if (kind == note_kind::remark) remarks += line;
        };
        // The run succeeds and writes one `run.mat` whether or not the limit is noted.
        const std::vector<std::string> outputs = vx_to_mat(input.get(), settings).files;
        EXPECT_EQ(outputs, std::vector<std::string>{dir / "run.mat"});
        EXPECT_EQ(remarks, c.noted ? "Option --mat applies --file-size-limit=1610612736\n" : "");
    }
}

}  // namespace
}  // namespace vxfr::testing

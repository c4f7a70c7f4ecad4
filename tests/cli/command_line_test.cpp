/*
 * Checks parse_command_line, parse_byte_size, parse_slice and usage_text against tables of
 * arguments and expected results. Each row pairs one argument list with either the fields the
 * parsed command_line should hold, or the exact usage_error text it should throw. Each loop labels
 * its rows with SCOPED_TRACE, so a failed expectation names the arguments behind it. The accepted
 * table covers action, format, output, limits, slice, quiet and paths. The batch, MAT and Parquet
 * tables cover the request's other options, and both refused tables share expect_each_refused. The
 * help tests only search usage_text for substrings.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vxconvert {
namespace {

// The largest uint64_t. The expected slices use it as a stop with no last record, and the size
// test uses it as the largest byte count accepted.
constexpr std::uint64_t all_bits = std::numeric_limits<std::uint64_t>::max();

// One argument list that must parse, with every field parse_command_line should produce from it.
// options lists the three limits in the order file size, row count, max output files.
struct accepted_case {
    std::vector<std::string> arguments;
    action what;
    DEVezoVerurizurFormat format;
    std::optional<std::string> output;
    vx::convert::options_t options;
    // In the driver's counting: start and stop are record numbers from 1, and stop is the last
    // record selected.
    vxfr::slice slice;
    bool quiet;
    // Expected after parsing, so a bare "-" appears here as "/dev/stdin" unless it came after
    // "--".
    std::vector<std::string> paths;
};

// Worked rows: "3k" is 3 × 1024 = 3072 and "2G" is 2 × 2^30 = 2147483648, and the limits not given
// keep their defaults. "100::10" starts at record 101, because NumPy row 100 is the 101st record.
// ":50" keeps rows 0 to 49, which are records 1 to 50. In "-qfnpy" and "-qo-", q takes no value,
// so the next letter takes the rest of the word as its value.
TEST(CommandLine, ReadsOptionsInEverySpelling) {
    // What the parser leaves when no limit option is given: zero file size and row count limits,
    // and 1000 for max output files.
    const vx::convert::options_t defaults{0, 0, 1000};
    // The slice expected when --slice is absent: from record 1, with no last record and step 1.
    const vxfr::slice every{0, all_bits, 1};
    // clang-format off
    const accepted_case cases[] = {
        {{"run.vx"}, action::convert, DEVezoVerurizurFormatCSV, {}, defaults, every, false, {"run.vx"}},
        {{"-f", "npy", "a.vx", "b"}, action::convert, DEVezoVerurizurFormatNumPy, {}, defaults, every, false, {"a.vx", "b"}},
        {{"--format=hdf5", "a.vx"}, action::convert, DEVezoVerurizurFormatHDF5, {}, defaults, every, false, {"a.vx"}},
        {{"-fmat", "--quiet", "a.vx"}, action::convert, DEVezoVerurizurFormatMATLAB, {}, defaults, every, true, {"a.vx"}},
        {{"-o", "-", "a.vx"}, action::convert, DEVezoVerurizurFormatCSV, "-", defaults, every, false, {"a.vx"}},
        {{"a.vx", "--output", "out.csv", "-q"}, action::convert, DEVezoVerurizurFormatCSV, "out.csv", defaults, every, true, {"a.vx"}},
        {{"--file-size-limit", "3k", "--row-count-limit=10", "--max-output-files", "0", "a.vx"}, action::convert,
         DEVezoVerurizurFormatCSV, {}, {3072, 10, 0}, every, false, {"a.vx"}},
        {{"--file-size-limit=2G", "a.vx"}, action::convert, DEVezoVerurizurFormatCSV, {}, {2147483648, 0, 1000}, every,
         false, {"a.vx"}},
        {{"--slice", "100::10", "a.vx"}, action::convert, DEVezoVerurizurFormatCSV, {}, defaults, {101, all_bits, 10}, false, {"a.vx"}},
        {{"--slice=:50", "a.vx"}, action::convert, DEVezoVerurizurFormatCSV, {}, defaults, {1, 50, 1}, false, {"a.vx"}},
        {{"--info", "a.vx", "dir"}, action::info, DEVezoVerurizurFormatCSV, {}, defaults, every, false, {"a.vx", "dir"}},
        {{"--", "-f", "--help"}, action::convert, DEVezoVerurizurFormatCSV, {}, defaults, every, false, {"-f", "--help"}},
        // "-" is standard input, except after "--".
        {{"-o", "-", "-"}, action::convert, DEVezoVerurizurFormatCSV, "-", defaults, every, false, {"/dev/stdin"}},
        {{"--info", "-"}, action::info, DEVezoVerurizurFormatCSV, {}, defaults, every, false, {"/dev/stdin"}},
        {{"--", "-"}, action::convert, DEVezoVerurizurFormatCSV, {}, defaults, every, false, {"-"}},
        {{"--help"}, action::help, DEVezoVerurizurFormatCSV, {}, defaults, every, false, {}},
        {{"--info", "-h", "a.vx"}, action::help, DEVezoVerurizurFormatCSV, {}, defaults, every, false, {"a.vx"}},
        {{"--version"}, action::version, DEVezoVerurizurFormatCSV, {}, defaults, every, false, {}},
        // Short options cluster; the first that takes a value takes the rest of the word.
        {{"-qfnpy", "a.vx"}, action::convert, DEVezoVerurizurFormatNumPy, {}, defaults, every, true, {"a.vx"}},
        {{"-qo", "out.csv", "a.vx"}, action::convert, DEVezoVerurizurFormatCSV, "out.csv", defaults, every, true, {"a.vx"}},
        {{"-qo-", "a.vx"}, action::convert, DEVezoVerurizurFormatCSV, "-", defaults, every, true, {"a.vx"}},
        {{"-qh", "a.vx"}, action::help, DEVezoVerurizurFormatCSV, {}, defaults, every, true, {"a.vx"}},
    };
    // clang-format on
    for (const accepted_case& c : cases) {
        // The arguments joined by spaces, with a trailing space, so each failed expectation shows
        // which row it came from.
        std::string trace;
        for (const std::string& a : c.arguments) trace += a + " ";
        SCOPED_TRACE(trace);
        // Every row here must parse. A usage_error escaping would fail the whole test as an
        // uncaught exception rather than a single expectation.
        const command_line line = parse_command_line(c.arguments);
        EXPECT_EQ(line.what, c.what);
        EXPECT_EQ(line.request.format, c.format);
        EXPECT_EQ(line.output, c.output);
        // Limits are compared field by field rather than as whole options_t values.
        EXPECT_EQ(line.request.limits.file_size_limit, c.options.file_size_limit);
        EXPECT_EQ(line.request.limits.row_count_limit, c.options.row_count_limit);
        EXPECT_EQ(line.request.limits.max_output_files, c.options.max_output_files);
        EXPECT_EQ(line.request.slice.start, c.slice.start);
        EXPECT_EQ(line.request.slice.stop, c.slice.stop);
        EXPECT_EQ(line.request.slice.step, c.slice.step);
        EXPECT_EQ(line.quiet, c.quiet);
        // Compares the whole vector, so order and count matter. A path like "-f" after "--" must
        // stay a path, not an option.
        EXPECT_EQ(line.paths, c.paths);
    }
}

// An argument list parse_command_line must reject, and the exact text its usage_error must carry.
struct refused_case {
    std::vector<std::string> arguments;
    const char* message;
};

// Takes the array by reference so N is deduced and tables of any length can share it. A parse that
// returns records "accepted" as a failure; an exception other than usage_error escapes and fails
// the test.
template <std::size_t N>
void expect_each_refused(const refused_case (&cases)[N]) {
    for (const refused_case& c : cases) {
        std::string trace;
        for (const std::string& a : c.arguments) trace += a + " ";
        SCOPED_TRACE(trace);
        try {
            parse_command_line(c.arguments);
            // Reached only when parsing returned normally.
            ADD_FAILURE() << "accepted";
        } catch (const usage_error& e) {
            // Compares the text of the two C strings, not the pointers.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Worked rows: in "-jq", j takes the rest of the word, so 'q' is read as its number. "-qf" ends
// the cluster on f with nothing after it. "18446744073709551616" is one more than the largest
// uint64_t, so it overflows. A lone "-q" still has no recording. "-O out -" is refused because
// standard input needs -o, not -O. Options are checked in the order the rows imply, with the
// message naming the first problem found.
TEST(CommandLine, RefusesWhatCannotRunWithOneLineSayingWhy) {
    // clang-format off
    const refused_case cases[] = {
        {{}, "no recording given"},
        {{"-q"}, "no recording given"},
        {{"--bogus", "a.vx"}, "unknown option '--bogus'"},
        {{"-x", "a.vx"}, "unknown option '-x'"},
        {{"a.vx", "-f"}, "option '-f' needs a value"},
        {{"-f", "xls", "a.vx"}, "unknown format 'xls' (csv, hdf5, mat, npy or parquet)"},
        {{"-f", "CSV", "a.vx"}, "unknown format 'CSV' (csv, hdf5, mat, npy or parquet)"},
        {{"--quiet=yes", "a.vx"}, "option '--quiet' takes no value"},
        {{"-qx", "a.vx"}, "unknown option '-x'"},
        {{"-qf"}, "option '-f' needs a value"},
        {{"-jq", "a.vx"}, "invalid number 'q' for --jobs (1 to 1024)"},
        {{"--row-count-limit", "-5", "a.vx"}, "invalid number '-5' for --row-count-limit"},
        {{"--max-output-files=1e3", "a.vx"}, "invalid number '1e3' for --max-output-files"},
        {{"--row-count-limit", "18446744073709551616", "a.vx"},
         "invalid number '18446744073709551616' for --row-count-limit"},
        {{"--file-size-limit", "5T", "a.vx"}, "invalid size '5T' for --file-size-limit (bytes, or a number with k, M or G)"},
        {{"--slice", "5", "a.vx"}, "invalid slice '5' for --slice (START:STOP:STEP, any part may be empty)"},
        {{"--slice", "1::0", "a.vx"}, "the step of --slice must be at least 1"},
        {{"-o", "out.csv", "a.vx", "b.vx"}, "-o takes a single recording"},
        {{"--output=", "a.vx"}, "option '--output' needs a file name"},
        {{"-o", "-", "-f", "npy", "a.vx"}, "only CSV can go to standard output (-o -)"},
        {{"-"}, "a recording from standard input (-) needs -o"},
        {{"-O", "out", "-"}, "a recording from standard input (-) needs -o"},
    };
    // clang-format on
    expect_each_refused(cases);
}

// Expected values for the batch options. jobs 0 means -j was not given. hdf5_compression 0 covers
// both unset and an explicit 0.
struct batch_case {
    std::vector<std::string> arguments;
    action what;
    std::optional<std::string> output_dir;
    unsigned jobs;
    // A name is expected with number 0 and a number with an empty name, e.g. "Time,3" gives {0,
    // "Time"} then {3, ""}.
    std::vector<column_ref> columns;
    unsigned hdf5_compression;
    bool json;
};

// Worked rows: in "--jobs=1 -j2" the later value wins, giving 2. In "-qOj2", O takes the rest of
// the word, so the folder is "j2" and jobs stays 0. A second --columns replaces the first, leaving
// only column 2. In "--json --help", help wins the action but json is still recorded.
TEST(CommandLine, ReadsTheBatchOptions) {
    const batch_case cases[] = {
        {{"a.vx"}, action::convert, {}, 0, {}, 0, false},
        {{"-O", "out", "dir"}, action::convert, "out", 0, {}, 0, false},
        {{"--output-dir=/tmp/x y", "dir"}, action::convert, "/tmp/x y", 0, {}, 0, false},
        {{"-Oout", "-j", "3", "dir"}, action::convert, "out", 3, {}, 0, false},
        {{"--jobs=1", "-j2", "dir"}, action::convert, {}, 2, {}, 0, false},
        {{"-qj2", "dir"}, action::convert, {}, 2, {}, 0, false},
        {{"-qj", "2", "dir"}, action::convert, {}, 2, {}, 0, false},
        {{"-qO", "out", "dir"}, action::convert, "out", 0, {}, 0, false},
        {{"-qOj2", "dir"}, action::convert, "j2", 0, {}, 0, false},
        {{"--columns", "Time,3", "a.vx"}, action::convert, {}, 0, {{0, "Time"}, {3, ""}}, 0, false},
        {{"--columns=Load", "--columns", "2", "a.vx"}, action::convert, {}, 0, {{2, ""}}, 0, false},
        {{"-f", "hdf5", "--hdf5-compression", "9", "a.vx"}, action::convert, {}, 0, {}, 9, false},
        {{"--hdf5-compression=0", "a.vx"}, action::convert, {}, 0, {}, 0, false},
        {{"--info", "--json", "a.vx"}, action::info, {}, 0, {}, 0, true},
        {{"--json", "--help"}, action::help, {}, 0, {}, 0, true},
    };
    for (const batch_case& c : cases) {
        std::string trace;
        for (const std::string& a : c.arguments) trace += a + " ";
        SCOPED_TRACE(trace);
        const command_line line = parse_command_line(c.arguments);
        EXPECT_EQ(line.what, c.what);
        EXPECT_EQ(line.request.output_dir, c.output_dir);
        EXPECT_EQ(line.jobs, c.jobs);
        EXPECT_EQ(line.columns, c.columns);
        // value_or(0) makes "not given" and "--hdf5-compression=0" compare the same, so this table
        // cannot tell them apart.
        EXPECT_EQ(line.request.hdf5_compression.value_or(0), c.hdf5_compression);
        EXPECT_EQ(line.json, c.json);
    }
}

struct mat_version_case {
    std::vector<std::string> arguments;
    vxfr::mat_version version;
    unsigned hdf5_compression;
};

// The options may come in any order, even --mat-version before -f mat, so the checks between
// options run after all arguments are read. The last --mat-version wins. "--mat-version 5" is
// accepted without -f mat, while 7.3 without it is refused in the refused table below.
TEST(CommandLine, ReadsTheMatVersion) {
    using vxfr::mat_version;
    const mat_version_case cases[] = {
        {{"-f", "mat", "a.vx"}, mat_version::level5, 0},
        {{"-f", "mat", "--mat-version", "5", "a.vx"}, mat_version::level5, 0},
        {{"-f", "mat", "--mat-version=7.3", "a.vx"}, mat_version::v7_3, 0},
        {{"--mat-version", "7.3", "-f", "mat", "--hdf5-compression", "6", "a.vx"}, mat_version::v7_3, 6},
        {{"-f", "mat", "--mat-version", "7.3", "--mat-version", "5", "a.vx"}, mat_version::level5, 0},
        {{"--mat-version", "5", "a.vx"}, mat_version::level5, 0},
    };
    for (const mat_version_case& c : cases) {
        std::string trace;
        for (const std::string& a : c.arguments) trace += a + " ";
        SCOPED_TRACE(trace);
        const command_line line = parse_command_line(c.arguments);
        // value_or(level5) treats an unset version like an explicit 5, so these rows do not show
        // whether the option was stored.
        EXPECT_EQ(line.request.mat_version.value_or(vxfr::mat_version::level5), c.version);
        EXPECT_EQ(line.request.hdf5_compression.value_or(0), c.hdf5_compression);
    }
}

// Unlike the MAT test, the codec is compared as an optional. No --parquet-compression must leave
// it empty, which is distinct from an explicit "none". The later of two values wins, whatever its
// place relative to -f.
TEST(CommandLine, ReadsTheParquetCompression) {
    const struct {
        std::vector<std::string> arguments;
        std::optional<vxfr::parquet_codec> codec;
    } cases[] = {
        {{"-f", "parquet", "a.vx"}, std::nullopt},
        {{"-f", "parquet", "--parquet-compression", "none", "a.vx"}, vxfr::parquet_codec::none},
        {{"--parquet-compression=zstd", "-f", "parquet", "a.vx"}, vxfr::parquet_codec::zstd},
        {{"-f", "parquet", "--parquet-compression=none", "--parquet-compression=zstd", "a.vx"},
         vxfr::parquet_codec::zstd},
    };
    for (const auto& c : cases) {
        // PrintToString formats the argument vector for the trace instead of joining it by hand.
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const command_line line = parse_command_line(c.arguments);
        EXPECT_EQ(line.request.format, DEVezoVerurizurFormatParquet);
        EXPECT_EQ(line.request.parquet_compression, c.codec);
    }
}

// Worked rows: jobs must lie in 1 to 1024, so 0 and 1025 are refused. Columns count from 1, so "0"
// is refused, and an empty item between commas is refused. Levels run from 0 to 9. "-f mat"
// without "--mat-version 7.3" cannot take --hdf5-compression. The "needs" checks name the option
// given, even when -f names another format.
TEST(CommandLine, RefusesBatchOptionsThatCannotRun) {
    const refused_case cases[] = {
        {{"-O", "", "a.vx"}, "option '-O' needs a folder"},
        {{"--output-dir=", "a.vx"}, "option '--output-dir' needs a folder"},
        {{"-O", "out", "-o", "x.csv", "a.vx"}, "-o and -O cannot be used together"},
        {{"-j", "0", "a.vx"}, "invalid number '0' for --jobs (1 to 1024)"},
        {{"--jobs", "1025", "a.vx"}, "invalid number '1025' for --jobs (1 to 1024)"},
        {{"-j", "two", "a.vx"}, "invalid number 'two' for --jobs (1 to 1024)"},
        {{"--columns", "Time,,Load", "a.vx"}, "empty column in 'Time,,Load' for --columns"},
        {{"--columns=0", "a.vx"}, "invalid column number '0' for --columns (counted from 1)"},
        {{"-f", "hdf5", "--hdf5-compression", "10", "a.vx"}, "invalid level '10' for --hdf5-compression (0 to 9)"},
        {{"-f", "hdf5", "--hdf5-compression", "-1", "a.vx"}, "invalid level '-1' for --hdf5-compression (0 to 9)"},
        {{"--hdf5-compression", "4", "a.vx"}, "--hdf5-compression needs -f hdf5, or -f mat --mat-version 7.3"},
        {{"-f", "npy", "--hdf5-compression=1", "a.vx"},
         "--hdf5-compression needs -f hdf5, or -f mat --mat-version 7.3"},
        {{"-f", "mat", "--hdf5-compression=1", "a.vx"},
         "--hdf5-compression needs -f hdf5, or -f mat --mat-version 7.3"},
        {{"-f", "mat", "--mat-version", "7", "a.vx"}, "invalid version '7' for --mat-version (5 or 7.3)"},
        {{"-f", "mat", "--mat-version=", "a.vx"}, "invalid version '' for --mat-version (5 or 7.3)"},
        {{"--mat-version", "7.3", "a.vx"}, "--mat-version needs -f mat"},
        {{"-f", "hdf5", "--mat-version", "7.3", "a.vx"}, "--mat-version needs -f mat"},
        {{"-f", "parquet", "--parquet-compression", "gzip", "a.vx"},
         "invalid compression 'gzip' for --parquet-compression (zstd or none)"},
        {{"-f", "parquet", "--parquet-compression=", "a.vx"},
         "invalid compression '' for --parquet-compression (zstd or none)"},
        {{"--parquet-compression", "none", "a.vx"}, "--parquet-compression needs -f parquet"},
        {{"-f", "hdf5", "--parquet-compression=zstd", "a.vx"}, "--parquet-compression needs -f parquet"},
        {{"--json", "a.vx"}, "--json goes with --info"},
        {{"--info=yes", "a.vx"}, "option '--info' takes no value"},
        {{"--json=1", "--info", "a.vx"}, "option '--json' takes no value"},
        {{"--skip-existing", "-o", "-", "a.vx"}, "--skip-existing needs output files, not standard output (-o -)"},
        {{"--skip-existing=no", "a.vx"}, "option '--skip-existing' takes no value"},
    };
    expect_each_refused(cases);
}

// A text accepted by parse_byte_size and the byte count it must give.
struct size_case {
    const char* text;
    std::uint64_t bytes;
};

// Suffixes k, M and G match in either case and mean powers of 1024, e.g. "64M" is 64 × 2^20 =
// 67108864. "17179869183G" is (2^34 − 1) × 2^30, which fits in 64 bits. "17179869184G" is 2^34 ×
// 2^30 = 2^64, so it overflows and is refused.
TEST(CommandLine, ByteSizesTakePowersOf1024) {
    const size_case cases[] = {
        {"0", 0},
        {"1500", 1500},
        {"1k", 1024},
        {"64M", 64ull << 20},
        {"3G", 3ull << 30},
        {"1K", 1024},
        {"10m", 10ull << 20},
        {"3g", 3ull << 30},
        {"17179869183G", 17179869183ull << 30},
        {"18446744073709551615", all_bits},
    };
    for (const size_case& c : cases) EXPECT_EQ(parse_byte_size(c.text, "--file-size-limit"), c.bytes) << c.text;
    // Refused: an empty text, a suffix without digits, a space before the suffix, a two-letter or
    // doubled suffix, an overflowing product, a hexadecimal prefix, and a leading plus sign.
    for (const char* bad : {"", "k", "M", "1 k", "1kB", "1KK", "17179869184G", "0x10", "+5"}) {
        EXPECT_THROW(parse_byte_size(bad, "--file-size-limit"), usage_error) << bad;
    }
}

struct slice_case {
    const char* text;
    vxfr::slice driver;  // start and stop are record numbers, counted from 1; stop is written
};

// --slice reads as a NumPy slice of the rows (0-based, STOP excluded); the driver's slice counts
// records from 1 and ends after writing its stop, so the stop becomes the last record selected.
// The integration tests show the rows each slice writes against Python's own slicing.
TEST(CommandLine, SliceMeansWhatNumPyMeans) {
    constexpr vxfr::slice empty{all_bits, all_bits, 1};  // no record number reaches the start
    // Worked rows: "2:9" keeps NumPy rows 2 to 8, which are records 3 to 9. "0:4:2" keeps rows 0
    // and 2, so its stop is record 3, not 4. "1:9:3" keeps rows 1, 4 and 7, records 2, 5 and 8,
    // the same as "1:8:3". Every selection with no rows maps to the single value empty.
    // "18446744073709551614:" starts at record all_bits, while a start one higher would need
    // record 2^64 and so becomes empty.
    const slice_case cases[] = {
        {":", {1, all_bits, 1}},
        {"::2", {1, all_bits, 2}},
        {"1::2", {2, all_bits, 2}},
        {"0:3", {1, 3, 1}},
        {":1", {1, 1, 1}},
        {"2:9", {3, 9, 1}},
        {"10:", {11, all_bits, 1}},
        {"0:4:2", {1, 3, 2}},
        {"0:5:2", {1, 5, 2}},
        {"1:8:3", {2, 8, 3}},
        {"1:9:3", {2, 8, 3}},
        {"3:4:100", {4, 4, 100}},
        {"0:0", empty},
        {"5:2", empty},
        {"5:5:3", empty},
        {"18446744073709551615:", empty},
        {"18446744073709551614:", {all_bits, all_bits, 1}},
        {"0:18446744073709551615", {1, all_bits, 1}},
    };
    for (const slice_case& c : cases) {
        SCOPED_TRACE(c.text);
        // Parsed directly, without a full command line around it.
        const vxfr::slice slice = parse_slice(c.text);
        EXPECT_EQ(slice.start, c.driver.start);
        EXPECT_EQ(slice.stop, c.driver.stop);
        EXPECT_EQ(slice.step, c.driver.step);
    }
}

// limits_given becomes true when any limit option appears, even with a value equal to its default,
// such as 1000 files or a row count limit of 0. Other options such as -q, -f csv and --slice leave
// it false.
TEST(CommandLine, LimitOptionsAreNotedEvenAtTheirDefaults) {
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"a.vx"}, false},
        {{"-q", "-f", "csv", "--slice", "::2", "a.vx"}, false},
        {{"--max-output-files", "1000", "a.vx"}, true},
        {{"--row-count-limit=0", "a.vx"}, true},
        {{"--file-size-limit", "1k", "a.vx"}, true},
    };
    for (const auto& [arguments, given] : cases) {
        // The first argument is enough to tell the rows apart in a failure message.
        EXPECT_EQ(parse_command_line(arguments).request.limits_given, given) << arguments[0];
    }
}

// Each spelling is searched as a substring, so "-f, --format" also checks that the short and long
// forms sit together in that order.
TEST(CommandLine, HelpNamesEveryOption) {
    const std::string help = usage_text();
    for (const char* option :
         {"-f, --format", "-o, --output", "--file-size-limit", "--row-count-limit", "--max-output-files", "--slice",
          "--info", "-q, --quiet", "-h, --help", "--version", "-O, --output-dir", "-j, --jobs", "--columns",
          "--hdf5-compression", "--mat-version", "--parquet-compression", "--json"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

// The lines the table of formats writes, as they have always read.
TEST(CommandLine, HelpNamesEveryFormat) {
    // The searched lines include their leading and trailing newlines and exact spacing, so each
    // must match a whole line of the help text.
    const std::string help = usage_text();
    for (const char* line : {"\nConverts .vx recordings into CSV, HDF5, MATLAB MAT (Level 5), NumPy .npy or Parquet "
                             "files.\n",
                             "\n  -f, --format FMT            csv (default), hdf5, mat, npy or parquet\n"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace vxconvert

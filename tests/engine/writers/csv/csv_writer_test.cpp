#include "engine/writers/csv/csv_writer.h"
#include "reader/number.h"
#include "reader/processing_spec.h"
#include "support/core/error.h"
#include "tests/engine/printf_text.h"
#include "tests/engine/recording_fixture.h"
#include "tests/reader/random_recording.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vxfr::testing {
namespace {

constexpr vxfr::slice every_record{};

// One channel whose record holds two unsigned 32-bit fields a and b; ch0[0] is a / 2, ch0[1] is b.
vxgen::recording pair_recording(std::string comment, std::string output_spec,
                                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& records) {
    vxgen::recording r;
    r.version = '3';
    r.time_step = 0.5;
    r.record_spec = "<u32:u32";
    r.channels = {vxgen::channel{0, 0.0, "/2:", {}}};
    r.output_spec = std::move(output_spec);
    r.comment = std::move(comment);
    std::string payload;
    for (const auto& [a, b] : records) payload += vxgen::le32(a) + vxgen::le32(b);
    r.chunks = vxgen::split_into_chunks(0, payload, 24);
    return r;
}

TEST(CsvWriter, WritesHeaderTextAndFormattedRows) {
    struct row {
        const char* label;
        std::string comment;
        std::string output_spec;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> records;
        std::string expected;
    };
    // clang-format off
    const row rows[] = {
        {"column formats", "% x, y\r\n", "{ch0[0]:.10e},{ch0[1]:.3f}", {{1, 2}},
         "% x, y\r\n5.0000000000e-01, 2.000\r\n"},
        {"default format", "% y\r\n", "{ch0[1]}", {{0, 10}, {0, 3}},
         "% y\r\n1.0000000000e+01\r\n3.0000000000e+00\r\n"},
        {"one column: value and line end", "", "{n:.0f}", {{0, 0}, {0, 0}, {0, 0}}, "1\r\n2\r\n3\r\n"},
        {"flags, widths and time", "% t, n, b\r\n", "{t:.3f},{n:+.1e},{ch0[1]:8.2f}", {{0, 7}, {0, 123456}},
         "% t, n, b\r\n0.000, +1.0e+00,     7.00\r\n0.500, +2.0e+00, 123456.00\r\n"},
        {"header text kept as it is, no line end added", "% no line end", "{ch0[1]:.0f}", {{0, 5}},
         "% no line end5\r\n"},
        {"a NUL byte ends the header text", std::string("% a\r\n\0hidden\r\n", 14), "{ch0[1]:.0f}", {{0, 5}},
         "% a\r\n5\r\n"},
        {"no rows", "% x\r\n", "{ch0[1]:.0f}", {}, "% x\r\n"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        const temp_folder folder;
        const vx::owned_file input = input_of(pair_recording(r.comment, r.output_spec, r.records));

        const auto written =
            run_conversion(vx_to_csv, input.get(), folder / "out.csv", {}, 262144, every_record, {0, 0, 0});

        ASSERT_EQ(written, std::vector<std::string>{folder / "out.csv"});
        EXPECT_EQ(read_file(folder / "out.csv"), r.expected);
    }
}

// Rows are written a block at a time, but a size limit still ends each file after the first row
// that reaches it, wherever that row falls in a block.
TEST(CsvWriter, SizeLimitEndsFilesAtTheSameRowsAcrossBlocks) {
    numbered_sample sample;
    sample.rows = 200000;  // about 3.3 MB of rows: several blocks
    sample.chunk_bytes = 4096;
    const std::uint64_t limits[] = {1000000, 1500007, 2500000};
    for (const std::uint64_t limit : limits) {
        SCOPED_TRACE(limit);
        const temp_folder folder;
        const vx::owned_file input = input_of(make_recording(sample));

        const auto written =
            run_conversion(vx_to_csv, input.get(), folder / "run.csv", {}, 262144, every_record, {limit, 0, 0});

        std::uint64_t next = 1;
        for (std::size_t i = 0; i < written.size(); ++i) {
            const std::string text = read_file(written[i]);
            std::vector<std::uint64_t> numbers;
            std::uint64_t size = sample.comment.size();
            while (next <= sample.rows && size < limit) {
                size += numbered_row(next).size();
                numbers.push_back(next++);
            }
            // Compared whole but reported briefly: a diff of megabytes would take minutes to print.
            const std::string expected = numbered_csv(sample.comment, numbers);
            ASSERT_TRUE(text == expected)
                << written[i] << ": " << text.size() << " bytes, expected " << expected.size();
        }
        EXPECT_EQ(next, sample.rows + 1);
    }
}

// Fields of every width up to 16 through every operator: once a column has taken as many values as
// its field has bit patterns it is written from a table of texts, and the text must stay printf's,
// byte for byte, before and after.
TEST(CsvWriter, TableTextIsPrintfsForEveryWidthAndOperator) {
    struct field {
        char type;
        const char* operations;
        const char* format;  // as the output specification writes it, empty for the default
    };
    // clang-format off
    const field fields[] = {
        {'u', "",         ""},
        {'s', "*0.001",   ""},
        {'b', "+1.5",     ":.3f"},
        {'s', "-3",       ":g"},
        {'u', "/7",       ":+.2e"},
        {'s', "^0.5",     ":8.2f"},   // NaN for negative fields
        {'u', "&5",       ":.0f"},
        {'s', "/3c0",     ":.1f"},
        {'s', "/3f0",     ":.1f"},
        {'u', "s0",       ":.17g"},
        {'s', "*0.001+2", ":E"},
        {'s', "/0",       ":f"},      // infinities, and NaN for a zero field
        {'s', "*0.001",   ""},        // the values and format of the second column: one table
        {'s', "*0.001",   ":.4e"},    // the same values in another format: another table
    };
    // clang-format on
    const std::size_t count = std::size(fields);
    rng_t rng(27);
    for (int width = 1; width <= 16; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        vxgen::recording r;
        r.time_step = 0.5;
        // Three bits in front, so that no field starts on a byte.
        r.record_spec = "<p3";
        std::string processing;
        r.output_spec = "{t:.6f}";
        std::vector<std::string> formats;
        std::vector<operation_lists> lists;
        for (std::size_t f = 0; f < count; ++f) {
            r.record_spec += ":" + std::string(1, fields[f].type) + std::to_string(width);
            processing += (f == 0 ? "" : ":") + std::string(fields[f].operations);
            r.output_spec += ",{ch0[" + std::to_string(f) + "]" + fields[f].format + "}";
            formats.push_back(*fields[f].format == '\0' ? "%.10e" : "%" + std::string(fields[f].format + 1));
            lists.push_back(parse_operation_lists(fields[f].operations, 0.0));
        }
        const std::size_t bits = 3 + count * static_cast<std::size_t>(width);
        if (bits % 8 != 0) r.record_spec += ":p" + std::to_string(8 - bits % 8);
        const std::size_t record_bytes = (bits + 7) / 8;
        r.channels = {vxgen::channel{0, 0.0, processing, {}}};

        // Every pattern of the field is likely met, and the rows go on well past the table's making.
        const std::size_t rows = (std::size_t{1} << width) + 20000;
        std::string payload(rows * record_bytes, '\0');
        std::string expected;
        for (std::size_t row = 0; row < rows; ++row) {
            expected += printf_of("%.6f", 0.5 * static_cast<double>(row));
            for (std::size_t f = 0; f < count; ++f) {
                const std::uint64_t raw = pick(rng, std::uint64_t{1} << width);
                for (int b = 0; b < width; ++b) {
                    const std::size_t at =
                        row * record_bytes * 8 + 3 + f * static_cast<std::size_t>(width) + static_cast<std::size_t>(b);
                    if ((raw >> b) & 1) payload[at / 8] = static_cast<char>(payload[at / 8] | (1 << (at % 8)));
                }
                const double value =
                    apply_operations(static_cast<double>(Number{raw, width, fields[f].type}), lists[f][0]);
                expected += ", " + printf_of(formats[f], value);
            }
            expected += "\r\n";
        }
        r.chunks = vxgen::split_into_chunks(0, payload, 4096);
        const temp_folder folder;
        const vx::owned_file input = input_of(r);

        run_conversion(vx_to_csv, input.get(), folder / "out.csv", {}, 262144, every_record, {0, 0, 0});

        const std::string text = read_file(folder / "out.csv");
        // Compared whole but reported briefly: a diff of megabytes would take minutes to print.
        const auto [differs, _] = std::mismatch(expected.begin(), expected.end(), text.begin(), text.end());
        EXPECT_TRUE(text == expected) << "first difference at byte " << (differs - expected.begin()) << " of "
                                      << expected.size() << ": "
                                      << text.substr(static_cast<std::size_t>(differs - expected.begin()), 80);
    }
}

// Rows on a standard output that cannot take them: the last flush fails, and so does the run.
TEST(CsvWriterDeathTest, FullStandardOutputIsAnError) {
    numbered_sample sample;
    const vx::owned_file input = input_of(make_recording(sample));
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            const int full = open("/dev/full", O_WRONLY);
            if (full < 0 || dup2(full, STDOUT_FILENO) < 0) std::_Exit(100);
            try {
                run_conversion(vx_to_csv, input.get(), "", {}, 262144, every_record, {0, 0, 0});
                std::_Exit(0);
            } catch (const exception& e) {
                std::_Exit(e.code());
            }
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace vxfr::testing

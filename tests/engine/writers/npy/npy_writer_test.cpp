/*
 * Tests for the NPY writer: generated recordings are converted with `vx_to_npy`, and `parse_npy`
 * splits each written file into version, header size, dictionary text, padding and float64 values,
 * which are compared with `dictionary_of` and `numbered_values`. The cases cover header sizes on
 * 16-byte boundaries, the header version chosen by block length or non-ASCII names, name escaping,
 * column naming in wide recordings, splitting by row count and by size limit, and the companion
 * `.txt` that holds the header text. Each test uses its own `temp_folder`.
 */
#include "engine/writers/npy/npy_writer.h"
#include "support/core/error.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vxfr::testing {
namespace {

// A default-constructed selection, passed as the record slice in every conversion here.
constexpr vxfr::slice every_record{};

// The defaults `major = 0` and `minor = -1` are what a file too short for a header leaves behind,
// so such a file fails the version checks.
struct npy_file {
    int major = 0;
    int minor = -1;
    std::uint64_t header_size = 0;
    std::string dictionary;  // up to its closing brace
    std::string padding;     // what follows it in the header block
    std::vector<double> values;
};

// Reports problems through gtest failures instead of throwing, and returns whatever fields it has
// filled so far.
npy_file parse_npy(const std::string& bytes) {
    npy_file npy;
    EXPECT_EQ(bytes.substr(0, 6), "\x93NUMPY");
    if (bytes.size() < 12) {
        ADD_FAILURE() << "no header";
        return npy;
    }
    const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])); };
    npy.major = static_cast<int>(byte(6));
    npy.minor = static_cast<int>(byte(7));
    // Version 1 stores the block length in 2 little-endian bytes and other versions in 4. Example:
    // bytes 0x76 0x00 give 118, so `header_size` is 8 + 2 + 118 = 128.
    const std::size_t length_bytes = npy.major == 1 ? 2 : 4;
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < length_bytes; ++i) length |= byte(8 + i) << (8 * i);
    // The header size counts the 6-byte magic, 2 version bytes, the length field and the block.
    npy.header_size = 8 + length_bytes + length;
    if (npy.header_size > bytes.size()) {
        ADD_FAILURE() << "header length beyond the file";
        return npy;
    }
    const std::string block = bytes.substr(8 + length_bytes, length);
    // If there is no brace, `npos + 1` wraps to 0, leaving the dictionary empty and the whole
    // block as padding.
    const std::size_t close = block.rfind('}');
    npy.dictionary = block.substr(0, close + 1);
    npy.padding = block.substr(close + 1);
    // Everything after the header is payload and must be a whole number of doubles.
    const std::size_t data_bytes = bytes.size() - npy.header_size;
    EXPECT_EQ(data_bytes % sizeof(double), 0u);
    npy.values.resize(data_bytes / sizeof(double));
    // An empty vector's data() may be null, which memcpy must not be given even for 0 bytes.
    if (!npy.values.empty())
        std::memcpy(npy.values.data(), bytes.data() + npy.header_size, npy.values.size() * sizeof(double));
    return npy;
}

// The exact text the writer must produce, including the `", "` after every descriptor and the
// `(rows, )` shape. Example: rows 3 ends in `'shape':(3, ), }`.
std::string dictionary_of(const std::string& descr_names, std::uint64_t rows) {
    return "{'descr':[" + descr_names + "], 'fortran_order':False, 'shape':(" + std::to_string(rows) + ", ), }";
}

// The values of "{n},{ch0[0]}" over records 1..rows: n and 10 n.
std::vector<double> numbered_values(std::uint64_t first, std::uint64_t last) {
    std::vector<double> values;
    for (std::uint64_t n = first; n <= last; ++n) {
        values.push_back(static_cast<double>(n));
        values.push_back(10.0 * static_cast<double>(n));
    }
    return values;
}

// The output spec yields two columns per record, so each row is 16 bytes.
numbered_sample npy_sample(std::string comment, std::uint64_t rows) {
    numbered_sample sample;
    sample.comment = std::move(comment);
    sample.rows = rows;
    sample.output_spec = "{n},{ch0[0]}";
    return sample;
}

TEST(NpyWriter, HeaderBlock) {
    // Name lengths at the version 1 limit: `long_a` fills a 65536-byte header exactly, one more
    // character needs version 2, and `longest_a` shows version 2 growing by a further 16.
    const std::string long_a(65426, 'a');
    const std::string longer_a(65427, 'a');
    const std::string longest_a(65442, 'a');
    struct row {
        const char* label;
        std::string comment;
        std::uint64_t rows;
        int major;
        std::uint64_t header_size;
        std::string descr_names;
    };
    // clang-format off
    const row rows[] = {
        {"two names", "% Acquired 2026-03-14\r\n% Time, Input\r\n", 3, 1, 128,
         "('Time', '<f8'), ('Input', '<f8'), "},
        {"no rows", "% Time, Input\r\n", 0, 1, 128, "('Time', '<f8'), ('Input', '<f8'), "},
        {"dictionary plus 32 on a multiple of 16", "% abcdefghi, 0123456789\r\n", 2, 1, 128,
         "('abcdefghi', '<f8'), ('0123456789', '<f8'), "},
        {"one byte more takes the next 16", "% abcdefghij, 0123456789\r\n", 2, 1, 144,
         "('abcdefghij', '<f8'), ('0123456789', '<f8'), "},
        {"quote and backslash escaped", "% it's, a\\b\r\n", 2, 1, 128, "('it\\'s', '<f8'), ('a\\\\b', '<f8'), "},
        {"control and malformed bytes escaped", "% a\xff, b\x01\r\n", 2, 1, 128,
         "('a\\xff', '<f8'), ('b\\x01', '<f8'), "},
        {"names beyond ASCII: version 3.0", "% U \xc2\xb0" "C, I \xc2\xb5" "A\r\n", 2, 3, 128,
         "('U \xc2\xb0" "C', '<f8'), ('I \xc2\xb5" "A', '<f8'), "},
        {"largest version 1.0 block", "% " + long_a + ", b\r\n", 1, 1, 65536,
         "('" + long_a + "', '<f8'), ('b', '<f8'), "},
        {"one byte more: version 2.0", "% " + longer_a + ", b\r\n", 1, 2, 65552,
         "('" + longer_a + "', '<f8'), ('b', '<f8'), "},
        {"version 2.0 keeps room for its longer length field", "% " + longest_a + ", b\r\n", 1, 2, 65568,
         "('" + longest_a + "', '<f8'), ('b', '<f8'), "},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        const temp_folder folder;
        // Every expected header size in these rows is a multiple of 16.
        const vx::owned_file input = input_of(make_recording(npy_sample(r.comment, r.rows)));

        const auto written =
            run_conversion(vx_to_npy, input.get(), folder / "run.npy", {}, 262144, every_record, {0, 0, 0});

        ASSERT_EQ(written, std::vector<std::string>{folder / "run.npy"});
        const npy_file npy = parse_npy(read_file(folder / "run.npy"));
        EXPECT_EQ(npy.major, r.major);
        EXPECT_EQ(npy.minor, 0);
        EXPECT_EQ(npy.header_size, r.header_size);
        EXPECT_EQ(npy.dictionary, dictionary_of(r.descr_names, r.rows));
        // The padding must be spaces ending in one newline, and it cannot be empty because the
        // newline is always present.
        ASSERT_FALSE(npy.padding.empty());
        EXPECT_EQ(npy.padding, std::string(npy.padding.size() - 1, ' ') + "\n");
        EXPECT_EQ(npy.values, numbered_values(1, r.rows));
    }
}

// A recording of as many columns as its output specification can name, none of them named by the
// header: the descriptor names every column, the repeats numbered once underscores would pile up.
TEST(NpyWriter, WideRecordingNamesEveryColumn) {
    for (const std::size_t columns : {std::size_t{1000}, std::size_t{16383}}) {
        SCOPED_TRACE(columns);
        numbered_sample sample = npy_sample("", 2);
        sample.output_spec = "{n}";
        // One `{n}` column followed by `columns - 1` `{t}` columns, none of them named by the
        // empty header.
        for (std::size_t i = 1; i < columns; ++i) sample.output_spec += ",{t}";
        const temp_folder folder;
        // Version 2: the other layouts cannot say the length of so long a header.
        vxgen::recording recording = make_recording(sample);
        recording.version = '2';
        const vx::owned_file input = input_of(recording);

        run_conversion(vx_to_npy, input.get(), folder / "run.npy", {}, 262144, every_record, {0, 0, 0});

        std::string descr_names;
        std::vector<double> values;
        for (std::size_t i = 0; i < columns; ++i) {
            // Example: column 3 is "unnamed___" and column 17 is "unnamed_17"; the underscore form
            // stops after 16.
            const std::string name = i <= 16 ? "unnamed" + std::string(i, '_') : "unnamed_" + std::to_string(i);
            descr_names += "('" + name + "', '<f8'), ";
        }
        for (const double n : {1.0, 2.0}) {
            values.push_back(n);
            // The first record holds 1 followed by zeros, and the second holds 2 followed by 0.001
            // in each `{t}` column.
            values.insert(values.end(), columns - 1, (n - 1) * 0.001);
        }
        const npy_file npy = parse_npy(read_file(folder / "run.npy"));
        EXPECT_EQ(npy.dictionary, dictionary_of(descr_names, 2));
        EXPECT_EQ(npy.values, values);
    }
}

TEST(NpyWriter, EverySplitFileIsComplete) {
    const temp_folder folder;
    const vx::owned_file input = input_of(make_recording(npy_sample("% t, v\r\n", 5)));

    const auto written =
        run_conversion(vx_to_npy, input.get(), folder / "run.npy", {}, 262144, every_record, {0, 2, 0});

    const std::vector<std::string> names{"run-1.npy", "run-2.npy", "run-3.npy"};
    // A row limit of 2 on 5 rows gives three files holding records 1-2, 3-4 and 5.
    ASSERT_EQ(written, (std::vector<std::string>{folder / names[0], folder / names[1], folder / names[2]}));
    const std::uint64_t first[] = {1, 3, 5};
    const std::uint64_t last[] = {2, 4, 5};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const npy_file npy = parse_npy(read_file(folder / names[i]));
        EXPECT_EQ(npy.dictionary, dictionary_of("('t', '<f8'), ('v', '<f8'), ", last[i] - first[i] + 1)) << names[i];
        EXPECT_EQ(npy.values, numbered_values(first[i], last[i])) << names[i];
    }
    // Only one `run.txt` sits beside the split files, and no unsplit `run.npy` appears.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"run-1.npy", "run-2.npy", "run-3.npy", "run.txt"}));
}

// Rows are written a block at a time, but a size limit still ends each file after the first row
// that reaches it, wherever that row falls in a block.
TEST(NpyWriter, SizeLimitEndsFilesAtTheSameRowsAcrossBlocks) {
    constexpr std::uint64_t rows = 150000;  // 16 bytes each: more than two blocks
    const numbered_sample sample = npy_sample("% t, v\r\n", rows);
    // Measured once from an unsplit run and reused for every limit below.
    const std::uint64_t header_size = [&] {
        const temp_folder folder;
        const vx::owned_file input = input_of(make_recording(sample));
        run_conversion(vx_to_npy, input.get(), folder / "whole.npy", {}, 262144, every_record, {0, 0, 0});
        return parse_npy(read_file(folder / "whole.npy")).header_size;
    }();
    const std::uint64_t rows_per_file[] = {65536, 70001, 100000};
    for (const std::uint64_t per_file : rows_per_file) {
        SCOPED_TRACE(per_file);
        const temp_folder folder;
        const vx::owned_file input = input_of(make_recording(sample));
        // The last row of a file brings it exactly to the limit, or 8 bytes past it.
        const std::uint64_t limit = header_size + 16 * per_file - (per_file % 2 == 0 ? 0 : 8);

        const auto written =
            run_conversion(vx_to_npy, input.get(), folder / "run.npy", {}, 262144, every_record, {limit, 0, 0});

        // The number of files rounds up, plus one more when the rows divide evenly. Example: 65536
        // per file gives 3 files, the last holding records 131073 to 150000.
        ASSERT_EQ(written.size(), (rows + per_file - 1) / per_file + (rows % per_file == 0 ? 1 : 0));
        for (std::size_t i = 0; i < written.size(); ++i) {
            const std::uint64_t first = i * per_file + 1;
            // The last file is cut short at `rows`.
            const std::uint64_t last = std::min(rows, first + per_file - 1);
            EXPECT_EQ(parse_npy(read_file(written[i])).values, numbered_values(first, last)) << written[i];
        }
    }
}

// The header text goes beside the output once: a later conversion, or a later part of a split
// recording, never overwrites it.
TEST(NpyWriter, CompanionTextIsWrittenOnce) {
    struct step {
        std::string comment;
        std::uint64_t row_limit;
        std::vector<std::string> names_after;
    };
    // Each step converts into the same folder with a different header. `run.txt` must keep the
    // first step's text, and the split step adds numbered files beside the earlier `run.npy`.
    const step steps[] = {
        {"% first\r\n\r\n% Acquired 09:26\r\nTime, Input\r\n", 0, {"run.npy", "run.txt"}},
        {"% second\r\nTime, Input\r\n", 0, {"run.npy", "run.txt"}},
        {"% third\r\nTime, Input\r\n", 2, {"run-1.npy", "run-2.npy", "run.npy", "run.txt"}},
    };
    const temp_folder folder;
    for (const step& s : steps) {
        SCOPED_TRACE(s.comment);
        const vx::owned_file input = input_of(make_recording(npy_sample(s.comment, 3)));
        run_conversion(vx_to_npy, input.get(), folder / "run.npy", {}, 262144, every_record, {0, s.row_limit, 0});
        // Each non-empty header line gets a "# " prefix and ends in `\n` instead of `\r\n`, and
        // the blank line is dropped.
        EXPECT_EQ(read_file(folder / "run.txt"), "# % first\n# % Acquired 09:26\n# Time, Input\n");
        EXPECT_EQ(folder.names(), s.names_after);
    }
}

// The text is whole under its final name or absent, and the conversion itself goes on. A name
// already taken, even by a dangling link, stays as it is.
TEST(NpyWriter, CompanionTextIsWholeOrAbsent) {
    struct row {
        const char* label;
        const char* link_name;  // made before the run, pointing at link_target
        const char* link_target;
        std::vector<std::string> names_after;
        bool link_kept;
    };
    // A link under the temporary name stops the text from being written at all, and a dangling
    // link under the final name is left as it is; in both cases `run.npy` is still written.
    const row rows[] = {
        {"a link holds its temporary name, and is neither followed nor removed",
         "run-temp-1.txt",
         "/dev/full",
         {"run-temp-1.txt", "run.npy"},
         true},
        {"a dangling link holds the name", "run.txt", "missing", {"run.npy", "run.txt"}, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        const temp_folder folder;
        // The link exists before the conversion starts, so the writer meets it when it chooses
        // names.
        ASSERT_EQ(symlink(r.link_target, (folder / r.link_name).c_str()), 0);
        const vx::owned_file input = input_of(make_recording(npy_sample("% t, v\r\n", 3)));

        const auto written =
            run_conversion(vx_to_npy, input.get(), folder / "run.npy", {}, 262144, every_record, {0, 0, 0});

        EXPECT_EQ(written, std::vector<std::string>{folder / "run.npy"});
        EXPECT_EQ(folder.names(), r.names_after);
        // `readlink` does not add a terminating null; the zeroed buffer and `size - 1` keep the
        // last byte 0 for `EXPECT_STREQ`.
        char target[64] = {};
        // `readlink` returns a positive length only while the name is still a symbolic link.
        const bool still_linked = readlink((folder / r.link_name).c_str(), target, sizeof target - 1) > 0;
        EXPECT_EQ(still_linked, r.link_kept);
        if (r.link_kept) {
            EXPECT_STREQ(target, r.link_target);
        }
    }
}

}  // namespace
}  // namespace vxfr::testing

// Every way the data of a recording can end, as vxconvert reports it: the warning, the rows that
// stand, and the exit status with and without --strict.

#include "cli/batch_run.h"
#include "reader/reader.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vxconvert {
namespace {

using vxfr::testing::numbered_sample;
using vxfr::testing::temp_folder;

// The code convert_recordings returned, and everything it wrote to standard error.
struct console {
    int status;
    std::string err;
};

// Appends the path as the last argument, parses it, and converts that one recording with both
// streams captured. Standard output is flushed and discarded, so only standard error is compared.
console run(std::vector<std::string> arguments, const std::string& path) {
    arguments.push_back(path);
    const command_line line = parse_command_line(arguments);
    exit_status status;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = convert_recordings(line, {{path, {}}}, std::nullopt, status);
    // Pushes any buffered standard output into the capture before it ends, so none leaks into
    // later output.
    std::fflush(stdout);
    std::string err = ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    return {code, std::move(err)};
}

// Ten records of 4 bytes, two to a chunk: version 3 chunks of 16 + 8 bytes each.
vxgen::recording ten_rows(char version) {
    vxgen::recording r = make_recording(numbered_sample{.rows = 10});
    r.version = version;
    return r;
}

// The same rows half a second apart, from t = 0.25 s, with the time as the first column.
vxgen::recording timed_rows() {
    vxgen::recording r = make_recording(numbered_sample{.rows = 10, .output_spec = "{t:.2f},{ch0[0]:06.1f}"});
    r.time_step = 0.5;
    r.time_offset = 0.25;
    return r;
}

// The size of one version-3 chunk. Offsets in the table are multiples of it; 2 * v3_chunk is the
// end of the second chunk, after 4 rows.
constexpr std::size_t v3_chunk = 24;

// The offset is counted from the start of the data, so the header size is added before truncating.
std::string cut_at(char version, std::size_t offset_from_data) {
    vxgen::recording r = ten_rows(version);
    r.truncate_at = vxgen::header_size(r) + offset_from_data;
    return vxgen::write(r);
}

// A chunk for channel 9, which the header does not list, after the second chunk.
std::string with_unlisted_channel() {
    vxgen::recording r = ten_rows('4');
    // Inserted at index 2, after the first two chunks, so their 4 rows come before it.
    r.chunks.insert(r.chunks.begin() + 2, vxgen::chunk{9, std::string(8, '\0'), 0, {1, 1}});
    return vxgen::write(r);
}

// The third data message of a version-2 recording claims more segments than a message may have.
std::string with_malformed_message(std::size_t& message_start) {
    const vxgen::recording r = ten_rows('2');
    std::string bytes = vxgen::header_bytes(r);
    for (std::size_t c = 0; c < r.chunks.size(); ++c) {
        // Noted before the third chunk is appended, so message_start is that message's first byte.
        if (c == 2) message_start = bytes.size();
        vxgen::append_chunk(bytes, '2', r.chunks[c]);
    }
    // Overwrites only the first 4 bytes of the third message. The two messages before it stay
    // intact and their 4 rows still stand.
    bytes.replace(message_start, 4, vxgen::le32(0x0fffffff));
    return bytes;
}

// Each row runs twice, without and with --strict. The payload cut lies 2 × 24 + 16 + 3 = 67 bytes
// into the data, and the warning names byte h + 67 of h + 72, the third chunk's end. A row limit
// of 3 with 2 files writes 6 rows, then warns. A limit of 5 with 2 files covers all 10 rows and
// does not warn. Timed rows run from t = 0.25 to 4.75 s, and the range 3:4 holds rows 6 and 7.
// Slices index the whole recording, so "0:2" misses them and "7:" keeps one row.
TEST(DataEnd, EveryEndIsReportedWithTheRowsThatStand) {
    const std::size_t h = vxgen::header_size(ten_rows('3'));
    std::size_t message_start = 0;
    const std::string malformed = with_malformed_message(message_start);
    // Byte where the third chunk begins: h + 48.
    const std::string at = std::to_string(h + 2 * v3_chunk);
    struct row {
        const char* label;
        std::string bytes;
        std::vector<std::string> arguments;
        int status;          // without --strict
        int strict_status;   // with it
        std::string err;     // without --strict, after "vxconvert: PATH: "; empty: nothing
        std::uint64_t rows;  // in the output
    };
    const row rows[] = {
        {"whole", vxgen::write(ten_rows('3')), {}, 0, 0, "", 10},
        {"cut in the recording's header",
         vxgen::write(ten_rows('3')).substr(0, h - 3),
         {},
         2,
         2,
         "2: Unexpected end of file while reading",
         0},
        {"cut in a chunk header",
         cut_at('3', 2 * v3_chunk + 5),
         {},
         0,
         65,
         "warning: the file ends inside a chunk header at byte " + std::to_string(h + 2 * v3_chunk + 5) +
             "; 4 rows written",
         4},
        {"cut in a payload",
         cut_at('3', 2 * v3_chunk + 16 + 3),
         {},
         0,
         65,
         "warning: the file ends inside a chunk at byte " + std::to_string(h + 2 * v3_chunk + 19) + " of " +
             std::to_string(h + 3 * v3_chunk) + "; 4 rows written",
         4},
        {"cut between two chunks", cut_at('3', 2 * v3_chunk), {}, 0, 0, "", 4},
        {"a chunk for an unlisted channel",
         with_unlisted_channel(),
         {},
         0,
         65,
         "warning: the chunk at byte " + at +
             " is for channel 9, which the header does not list; the data ends "
             "there; 4 rows written",
         4},
        {"a malformed version-2 message",
         malformed,
         {},
         0,
         65,
         "warning: the message at byte " + std::to_string(message_start) +
             " cannot be read (6: Unrecognised file format); the data ends there; 4 rows written",
         4},
        {"stopped by the file limit",
         vxgen::write(ten_rows('3')),
         {"--row-count-limit", "3", "--max-output-files", "2"},
         0,
         65,
         "warning: stopped after 2 output files (--max-output-files); the rest of the recording was not "
         "converted; 6 rows written",
         6},
        {"the file limit meets the last row",
         vxgen::write(ten_rows('3')),
         {"--row-count-limit", "5", "--max-output-files", "2"},
         0,
         0,
         "",
         10},
        {"stopped by the slice", vxgen::write(ten_rows('3')), {"--slice", "2:5"}, 0, 0, "", 3},
        {"cut before the first row",
         cut_at('3', 5),
         {},
         0,
         65,
         "warning: the file ends inside a chunk header at byte " + std::to_string(h + 5) +
             "; no rows written: the data ends before the first row",
         0},
        {"no rows in the recording",
         vxgen::write(make_recording(numbered_sample{.rows = 0})),
         {},
         0,
         65,
         "warning: no rows written: the recording holds no rows",
         0},
        {"a slice past the rows",
         vxgen::write(ten_rows('3')),
         {"--slice", "20:30"},
         0,
         65,
         "warning: no rows written: the slice 20:30 selects none of the recording's 10 rows",
         0},
        {"an empty slice",
         vxgen::write(ten_rows('3')),
         {"--slice", "4:4"},
         0,
         65,
         "warning: no rows written: the slice is empty (its stop is not after its start)",
         0},
        {"a time range past the rows",
         vxgen::write(timed_rows()),
         {"--time-range", "10:20"},
         0,
         65,
         "warning: no rows written: the time range 10:20 holds none of the recording's rows (t = 0.25 to 4.75 s)",
         0},
        {"a slice outside the time range",
         vxgen::write(timed_rows()),
         {"--time-range", "3:4", "--slice", "0:2"},
         0,
         65,
         "warning: no rows written: the slice 0:2 selects none of the rows in the time range 3:4 (rows 6 to 7)",
         0},
        {"a slice inside the time range",
         vxgen::write(timed_rows()),
         {"--time-range", "3:4", "--slice", "7:"},
         0,
         0,
         "",
         1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        for (const bool strict : {false, true}) {
            SCOPED_TRACE(strict ? "--strict" : "warnings");
            const temp_folder folder;
            const std::string path = folder / "run.vx";
            vxfr::testing::write_file(path, r.bytes);
            std::vector<std::string> arguments = r.arguments;
            arguments.push_back("-q");
            if (strict) arguments.push_back("--strict");
            const console seen = run(arguments, path);
            EXPECT_EQ(seen.status, strict ? r.strict_status : r.status);
            std::string err = r.err;
            // Under --strict a warning ends with status 65. Its text drops "warning: " and starts
            // with "65: " instead. Rows with strict status 0 or 2 keep their text as it is.
            if (strict && r.strict_status == 65) err = "65: " + err.substr(std::string("warning: ").size());
            // Every message is "vxconvert: ", the path, ": " and the text, plus a newline. An
            // empty expected text means standard error stays empty.
            EXPECT_EQ(seen.err, err.empty() ? "" : "vxconvert: " + path + ": " + err + "\n");
            // The rows before the end stand, --strict or not; a recording that failed at its
            // header has no output.
            std::uint64_t lines = 0;
            // Counts rows across every file the conversion wrote. With no output files, lines
            // stays 0, which the header-cut row expects.
            for (const std::string& name : folder.names()) {
                if (name == "run.vx") continue;
                const std::string text = vxfr::testing::read_file(folder / name);
                for (const char c : text) lines += c == '\n';
                lines -= 1;  // the header text's one line
            }
            EXPECT_EQ(lines, r.rows);
        }
    }
}

}  // namespace
}  // namespace vxconvert

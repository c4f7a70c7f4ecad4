/*
 * Tests describe_recording, which reads a recording and reports its header, its data and its
 * columns as text, and describe_recording_json, which gives the same as one JSON object. Each test
 * builds a vxgen::recording in memory, opens it through input_of and compares the whole report or
 * a slice of it. column_lines cuts the column table out of a report so that its alignment can be
 * checked line by line. Reader errors must reach the caller as vxfr::exception.
 */
#include "cli/recording_info.h"

#include "support/core/error.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

namespace vxconvert {
namespace {

using vxfr::testing::input_of;

TEST(RecordingInfo, DescribesTheHeader) {
    vxgen::recording r;
    r.version = '4';
    r.info_byte = 7;
    r.info_number = -3;
    r.time_step = 0.25;
    r.start_time = 1773493800;
    r.time_offset = 1.5;
    r.record_spec = "<u8:s16";
    r.channels = {{0, 2.5, "*1:*0.5+C", {}}, {1, 0.0, "*1:*1", {}}};
    // The first column has a format after its colon. The second and fourth have none, so they are
    // listed as %.10e.
    r.output_spec = "{t:.2f},{ch0[1]},{ch1[0]:04.0f},{n}";
    // The last line of this text names the columns. The third column repeats volts, so it is
    // reported as volts_. Each line appears under Header text with two spaces in front and its CR
    // LF dropped.
    r.comment = "% Bench\r\n% Acquired 2026-03-14 13:10:00\r\n% time, volts, volts, record\r\n";
    const std::string expected =
        "Version:     4\n"
        "Time base:   step 0.25, start 1773493800, offset 1.5\n"
        "Info:        byte 7, number -3\n"
        "Rows:        0\n"
        "Data end:    the data ends with the file\n"
        "Channels:    2\n"
        "  channel 0: record \"<u8:s16\", processing \"*1:*0.5+C\", constant 0\n"
        "  channel 1: record \"<u8:s16\", processing \"*1:*1\", constant 0\n"
        "Output:      {t:.2f},{ch0[1]},{ch1[0]:04.0f},{n}\n"
        "Columns:     4\n"
        "  1   t         %.2f      time\n"
        "  2   ch0[1]    %.10e     volts\n"
        "  3   ch1[0]    %04.0f    volts_\n"
        "  4   n         %.10e     record\n"
        "Header text:\n"
        "  % Bench\n"
        "  % Acquired 2026-03-14 13:10:00\n"
        "  % time, volts, volts, record\n";
    EXPECT_EQ(describe_recording(input_of(r).get()), expected);
}

// The data is read to its end: its rows, the times of the first and last, and how it ends.
TEST(RecordingInfo, ReadsTheDataToItsEnd) {
    // When cut_after is set, the file is truncated that many bytes past the header. lines is the
    // expected report from Rows: up to Channels:.
    struct row {
        const char* label;
        std::uint64_t rows;
        std::optional<std::size_t> cut_after;  // bytes of data
        std::string lines;
    };
    // Start is start_time plus the 0.25 offset, and each row adds the 0.005 step. Ten rows end 9 ×
    // 0.005 = 0.045 s after the first. A cut at 68 data bytes leaves four rows, which end 3 ×
    // 0.005 = 0.015 s after it.
    const row rows[] = {
        {"whole", 10, std::nullopt,
         "Rows:        10\nStart:       2026-03-14T13:10:00.250Z\nEnd:         2026-03-14T13:10:00.295Z\n"
         "Duration:    0.045 s\nData end:    the data ends with the file\n"},
        {"cut inside the third chunk", 10, 2 * 24 + 20,
         "Rows:        4\nStart:       2026-03-14T13:10:00.250Z\nEnd:         2026-03-14T13:10:00.265Z\n"
         "Duration:    0.015 s\nData end:    the file ends inside a chunk at byte {cut} of {end}\n"},
        {"no rows", 0, std::nullopt, "Rows:        0\nData end:    the data ends with the file\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        vxgen::recording recording = make_recording(vxfr::testing::numbered_sample{.rows = r.rows});
        recording.start_time = 1773493800;
        recording.time_offset = 0.25;
        recording.time_step = 0.005;
        std::string lines = r.lines;
        if (r.cut_after) {
            const std::size_t header = vxgen::header_size(recording);
            recording.truncate_at = header + *r.cut_after;
            // {cut} becomes the byte at which the file now ends. {end} becomes the byte where
            // three 24-byte chunks after the header would have ended.
            lines.replace(lines.find("{cut}"), 5, std::to_string(header + *r.cut_after));
            lines.replace(lines.find("{end}"), 5, std::to_string(header + 3 * 24));
        }
        const std::string text = describe_recording(input_of(recording).get());
        // Only the text from Rows: to Channels: is compared, so header lines that do not depend on
        // the data stay out of the check.
        const std::size_t from = text.find("Rows:");
        EXPECT_EQ(text.substr(from, text.find("Channels:") - from), lines);
    }
}

// The lines of the column table in the description of a recording with this output.
std::vector<std::string> column_lines(const std::string& output_spec) {
    vxgen::recording r;
    r.record_spec = "<s16";
    r.channels = {{0, 0.0, "*1", {}}};
    r.output_spec = output_spec;
    r.comment = "% Time, Load\r\n";
    const std::string text = describe_recording(input_of(r).get());
    // The table starts on the line after Columns: and runs until a line that starts with Header
    // text:. The loop needs that line to stop.
    const std::size_t from = text.find('\n', text.find("Columns:")) + 1;
    std::vector<std::string> lines;
    for (std::size_t at = from; text.compare(at, 12, "Header text:") != 0;) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST(RecordingInfo, AColumnOfLongEntriesWidensInsteadOfRunningIntoTheName) {
    struct row {
        const char* output_spec;
        std::vector<std::string> lines;
    };
    // The format column is 10 wide, or one more than its longest entry, on every row. So the
    // 10-character %+#030.12e makes it 11, the 11-character %+#0128.12e makes it 12, and %012.3f
    // fits in 10.
    const row rows[] = {
        {"{t:.3f},{ch0[0]:+#030.12e}", {"  1   t         %.3f       Time", "  2   ch0[0]    %+#030.12e Load"}},
        {"{t:.3f},{ch0[0]:+#0128.12e}", {"  1   t         %.3f        Time", "  2   ch0[0]    %+#0128.12e Load"}},
        {"{t:.3f},{ch0[0]:012.3f}", {"  1   t         %.3f      Time", "  2   ch0[0]    %012.3f   Load"}},
    };
    for (const row& r : rows) EXPECT_EQ(column_lines(r.output_spec), r.lines) << r.output_spec;
}

TEST(RecordingInfo, DescribesTheHeaderAsOneJsonObject) {
    vxgen::recording r;
    r.version = '4';
    r.info_byte = 200;
    r.info_number = 12;
    r.time_step = 0.001;
    r.start_time = 1773493800;
    r.time_offset = 0.0;
    r.record_spec = "<s16";
    r.channels = {{0, 0.0, "*0.5", {}}};
    r.output_spec = "{t},{ch0[0]:.1f}";
    // Quotes, a backslash, a tab and a lone byte above 127 exercise the escaping of header_text.
    r.comment =
        "% \"Rig\" C:\\runs\ttab \xB0"
        "C\r\n% Time, Load\r\n";
    // The recording name is escaped like the header text. The lone high byte comes out as the
    // three bytes of the UTF-8 replacement character. With no rows, input_bytes, input_size and
    // the data end all sit at byte 112.
    const std::string expected =
        R"({"recording":"d/\"q\".vx","version":4,"converter_version":")" VX_PROJECT_VERSION R"(",)"
        R"("time_base":{"step":0.001,"start":1773493800,"offset":0},"info":{"byte":200,"number":12},)"
        R"("rows":0,"input_bytes":112,"input_size":112,)"
        R"("data_end":{"kind":"whole","early":false,"at_byte":112,"text":"the data ends with the file"},)"
        R"("channels":[{"number":0,"record":"<s16","processing":"*0.5","constant":0}],)"
        R"("output":"{t},{ch0[0]:.1f}",)"
        R"("columns":[{"number":1,"name":"Time","format":"%.10e","source":"t"},)"
        R"({"number":2,"name":"Load","format":"%.1f","source":"ch0[0]"}],)"
        R"("header_text":"% \"Rig\" C:\\runs\ttab )"
        "\xEF\xBF\xBD"
        R"(C\r\n% Time, Load\r\n"})";
    EXPECT_EQ(describe_recording_json(input_of(r).get(), "d/\"q\".vx"), expected);
}

TEST(RecordingInfo, ListsTheColumnNamesTheWritersUse) {
    vxgen::recording r;
    r.record_spec = "<s16";
    r.channels = {{0, 0.0, "*1", {}}};
    // Both data columns read ch0[0] under the name Load. The second is listed as Load_, so the
    // names the writers use stay distinct.
    r.output_spec = "{t},{ch0[0]},{ch0[0]}";
    r.comment = "% Time, Load, Load\r\n";
    const std::string report = describe_recording(input_of(r).get());
    const std::string columns = report.substr(report.find("Columns:"));
    EXPECT_NE(columns.find(" Time\n"), std::string::npos) << columns;
    EXPECT_NE(columns.find(" Load\n"), std::string::npos) << columns;
    EXPECT_NE(columns.find(" Load_\n"), std::string::npos) << columns;
}

TEST(RecordingInfo, PassesReaderFailuresOn) {
    vxgen::recording r;
    // A wrong magic makes the reader throw. The exception must leave describe_recording with its
    // code unchanged.
    r.magic = "XV";
    try {
        describe_recording(input_of(r).get());
        ADD_FAILURE() << "described a file that is not a recording";
    } catch (const vxfr::exception& e) {
        EXPECT_EQ(e.error_code(), vxfr::error::unrecognised_format);
    }
}

}  // namespace
}  // namespace vxconvert

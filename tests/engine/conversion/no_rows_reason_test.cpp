/*
 * Checks the no_rows text of the conversion report. Each table row converts a generated recording
 * to CSV under a row slice and, if given, a time range, then compares the rows written and the
 * reason. A conversion that wrote rows must leave the reason empty. One that wrote none must say
 * whether the slice, the range, the empty recording or the data's early end left nothing. Every
 * case, rows or not, must still list its output file.
 */
#include "engine/conversion/no_rows_reason.h"

#include "engine/conversion/row_slice.h"
#include "engine/writers/csv/csv_writer.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vxfr::testing {
namespace {

// Ten rows half a second apart, from 2026-03-14T09:26:53Z: row i (from 0) is at t = 0.5 i.
vxgen::recording half_seconds() {
    // Setting time_step to 0.5 puts the last of the ten rows at t = 4.5 s, the end of the span the
    // range reasons print; start_time feeds the date-time span those reasons print.
    numbered_sample sample;
    sample.rows = 10;
    sample.comment = "% t, n, value\r\n";
    sample.output_spec = "{t:.2f},{n:04.0f},{ch0[0]:06.1f}";
    vxgen::recording r = make_recording(sample);
    r.time_step = 0.5;
    r.start_time = 1773480413;
    return r;
}

// One row per channel record: three records of channel 1, then two of channel 0.
vxgen::recording per_record() {
    // With a one-byte record spec, each chunk byte is one record. Channel 1 therefore holds three
    // records and channel 0 two, so the longest channel holds 3 records. At one second per record
    // its times run from 0 to 2 s, the figures the per-record reasons quote.
    vxgen::recording r;
    r.version = '3';
    r.time_step = 1;
    r.record_spec = "<u8";
    r.channels = {vxgen::channel{0, 0, "", std::nullopt}, vxgen::channel{1, 0, "*10", std::nullopt}};
    r.output_spec = "{k:.0f},{t:.1f},{ch[0]:.0f}";
    r.comment = "% k, t, value\r\n";
    r.chunks = {vxgen::chunk{1, "\x01\x02\x03", 0}, vxgen::chunk{0, "\x04\x05", 0}};
    return r;
}

// Cut inside the first chunk's header: the data ends before any row.
vxgen::recording cut_before_the_first_row() {
    vxgen::recording r = half_seconds();
    // Two bytes past the header falls inside the first chunk, so the reader meets the end before
    // any row. The expected reason then names the data's end rather than an empty recording.
    r.truncate_at = vxgen::header_size(r) + 2;
    return r;
}

// A numpy-style start:stop:step, where the defaults {} select every row and an unset stop means to
// the end.
struct numpy_slice {
    std::uint64_t start = 0;
    std::optional<std::uint64_t> stop;
    std::uint64_t step = 1;
};

// Every way a conversion can end without a row says why, in the terms the user asked in; one
// that wrote a row gives no reason.
TEST(NoRowsReason, SaysWhyNoRowWasWritten) {
    // In each case, rows is the slice, range is the time-range text or nullptr, and rows_written
    // and reason are what the report must show. For example, range 1.1:1.4 falls between the rows
    // at t = 1 and 1.5. Slice 0::4 picks rows 0, 4 and 8, missing row 2, the only row of range
    // 1:1.5. With {12, 30, 4} the steps reach 12, 16, 20, 24 and 28, and the expected text shows
    // the stop as 29.
    struct row {
        const char* label;
        vxgen::recording recording;
        numpy_slice rows;
        const char* range;  // nullptr: none
        std::uint64_t rows_written;
        std::string reason;
    };
    // clang-format off
    const row rows[] = {
        {"every row", half_seconds(), {}, nullptr, 10, ""},
        {"one row", half_seconds(), {9, {}}, nullptr, 1, ""},
        {"a range that holds rows", half_seconds(), {}, "1:2", 2, ""},
        {"a slice past the rows", half_seconds(), {10, {}}, nullptr, 0,
         "the slice 10: selects none of the recording's 10 rows"},
        {"a slice with a stop and step past the rows", half_seconds(), {12, 30, 4}, nullptr, 0,
         "the slice 12:29:4 selects none of the recording's 10 rows"},
        {"an empty slice", half_seconds(), {5, 5}, nullptr, 0, "the slice is empty (its stop is not after its start)"},
        {"an empty slice and a range", half_seconds(), {3, 1}, "1:2", 0,
         "the slice is empty (its stop is not after its start)"},
        {"a range past the end", half_seconds(), {}, "100:200", 0,
         "the time range 100:200 holds none of the recording's rows (t = 0 to 4.5 s)"},
        {"a range before the start", half_seconds(), {}, "-5:-0.25", 0,
         "the time range -5:-0.25 holds none of the recording's rows (t = 0 to 4.5 s)"},
        {"a range between two rows", half_seconds(), {}, "1.1:1.4", 0,
         "the time range 1.1:1.4 holds none of the recording's rows (t = 0 to 4.5 s)"},
        {"a range of date-times past the end", half_seconds(), {}, "2026-03-15T00:00:00Z:", 0,
         "the time range 2026-03-15T00:00:00Z: holds none of the recording's rows "
         "(2026-03-14T09:26:53Z to 2026-03-14T09:26:57.500Z)"},
        {"a range of both kinds", half_seconds(), {}, "7:2026-03-15T00:00:00Z", 0,
         "the time range 7:2026-03-15T00:00:00Z holds none of the recording's rows "
         "(t = 0 to 4.5 s, 2026-03-14T09:26:53Z to 2026-03-14T09:26:57.500Z)"},
        {"a slice outside the range", half_seconds(), {0, 2}, "2:3", 0,
         "the slice 0:2 selects none of the rows in the time range 2:3 (rows 4 to 5)"},
        {"a slice whose steps miss the range", half_seconds(), {0, {}, 4}, "1:1.5", 0,
         "the slice 0::4 selects none of the rows in the time range 1:1.5 (rows 2 to 2)"},
        {"a range open at its end", half_seconds(), {0, 3}, "4:", 0,
         "the slice 0:3 selects none of the rows in the time range 4: (rows 8 to 9)"},
        {"no records", make_recording(numbered_sample{.rows = 0}), {}, nullptr, 0, "the recording holds no rows"},
        {"no records and a range", make_recording(numbered_sample{.rows = 0, .output_spec = "{t},{n}"}), {}, "1:2", 0,
         "the recording holds no rows"},
        {"cut before the first row", cut_before_the_first_row(), {}, nullptr, 0, "the data ends before the first row"},
        {"rows per channel record", per_record(), {5, {}}, nullptr, 0,
         "the slice 5: selects none of the recording's rows (its longest channel holds 3 records)"},
        {"rows per channel record, a range", per_record(), {}, "5:", 0,
         "the time range 5: holds none of the recording's rows (t = 0 to 2 s)"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        const temp_folder folder;
        const vx::owned_file input = input_of(r.recording);
        conversion_settings settings;
        settings.output_name = folder / "run.csv";
        // The slice is always set, even {} which selects every row, while the range is set only
        // when the case gives one.
        settings.slice = slice_of_rows(r.rows.start, r.rows.stop, r.rows.step);
        if (r.range) settings.time_range = parse_time_range(r.range);
        const conversion_report report = vx_to_csv(input.get(), std::move(settings));
        // Rows and reason are checked together, so a case that writes rows also proves its reason
        // stays empty.
        EXPECT_EQ(report.rows, r.rows_written);
        EXPECT_EQ(report.no_rows, r.reason);
        // The output stands all the same, header and all.
        EXPECT_EQ(report.files, std::vector<std::string>{folder / "run.csv"});
    }
}

}  // namespace
}  // namespace vxfr::testing

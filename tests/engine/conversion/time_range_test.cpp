/*
 * Tests time ranges on the CSV conversion by comparing whole output texts. Converting with a
 * range, and perhaps a slice, must give the same CSV as converting with the slice of row numbers
 * the range stands for. parse_time_range reads seconds from the first row, date-times with Z, an
 * offset or local time, or a mix. time_range_text prints a range back. Further cases cover
 * per-channel records, the forms the parser refuses, text round trips and the need for a time
 * column that does not fall.
 */
#include "engine/conversion/time_range.h"

#include "engine/conversion/row_slice.h"
#include "engine/writers/csv/csv_writer.h"
#include "support/core/error.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vxfr::testing {
namespace {

// 2026-03-14T09:26:53Z.
constexpr std::int64_t start = 1773480413;

// Ten rows half a second apart: row i (from 0) is at t = 0.5 i.
vxgen::recording half_seconds(const std::string& output_spec = "{t:.2f},{n:04.0f},{ch0[0]:06.1f}") {
    // The output spec is a parameter so the time-column test can drop t or swap in T while keeping
    // the same ten rows.
    numbered_sample sample;
    sample.rows = 10;
    sample.comment = "% t, n, value\r\n";
    sample.output_spec = output_spec;
    vxgen::recording r = make_recording(sample);
    r.time_step = 0.5;
    r.start_time = start;
    return r;
}

// Two channels with one row per channel record: three records of channel 1, then three of
// channel 0, one second apart each.
vxgen::recording per_record() {
    // Channel 0's records arrive in two chunks, one and then two, so its count of records must
    // carry across a chunk boundary.
    vxgen::recording r;
    r.version = '3';
    r.time_step = 1;
    r.start_time = start;
    r.record_spec = "<u8";
    r.channels = {vxgen::channel{0, 0, "", std::nullopt}, vxgen::channel{1, 0, "*10", std::nullopt}};
    r.output_spec = "{k:.0f},{t:.1f},{ch[0]:.0f}";
    r.comment = "% k, t, value\r\n";
    r.chunks = {vxgen::chunk{1, "\x01\x02\x03", 0}, vxgen::chunk{0, "\x04", 0}, vxgen::chunk{0, "\x05\x06", 0}};
    return r;
}

// Converts into a fresh folder and returns the file's whole text, header included, so one string
// comparison checks both the rows chosen and their formatting. The report is dropped, so a refusal
// reaches callers only as a throw from vx_to_csv.
std::string csv_of(const vxgen::recording& recording, const slice& rows, std::optional<time_range> range) {
    temp_folder folder;
    const vx::owned_file input = input_of(recording);
    conversion_settings settings;
    settings.output_name = folder / "run.csv";
    settings.slice = rows;
    settings.time_range = range;
    vx_to_csv(input.get(), std::move(settings));
    return read_file(folder / "run.csv");
}

struct numpy_slice {
    std::uint64_t start = 0;
    std::optional<std::uint64_t> stop;
    std::uint64_t step = 1;

    // Builds the engine's slice through slice_of_rows; the default {} selects every row.
    slice rows() const { return slice_of_rows(start, stop, step); }
};

// A zone an hour east of UTC in March, set for the test's life.
class zone_east_of_utc {
public:
    // Saves TZ when it is set so the destructor can put it back, installs a POSIX zone rule, and
    // calls tzset so the C library's local-time conversions read the new rule at once.
    zone_east_of_utc() {
        if (const char* zone = std::getenv("TZ")) previous_ = zone;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    // Restores the saved TZ, or unsets it if there was none, and calls tzset again so later tests
    // see the zone they started with.
    ~zone_east_of_utc() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> previous_;
};

// A range keeps rows with start <= t < stop. With row i at t = 0.5 i, range 1:3 keeps t = 1 to
// 2.5, which is rows 2 to 5, the slice 2:6. Range 1.2:3 first meets t = 1.5, row 3. A slice given
// alongside counts row numbers of the whole recording and keeps only those inside the range. For
// example, 1:4 holds rows 2 to 7 and 1::3 picks rows 1, 4 and 7, leaving 4 and 7, the same as
// 4:8:3.
TEST(TimeRange, SelectsTheRowsTheSliceOfTheirNumbersSelects) {
    struct row {
        const char* name;
        const char* range;
        numpy_slice also;  // --slice given with it
        numpy_slice same_as;
    };
    const row rows[] = {
        {"seconds", "1:3", {}, {2, 6}},
        {"a start between rows", "1.2:3", {}, {3, 6}},
        {"the stop itself is not taken", "0:0.5", {}, {0, 1}},
        {"open start", ":2", {}, {0, 4}},
        {"open stop", "3.5:", {}, {7, {}}},
        {"both open", ":", {}, {0, {}}},
        {"before the start", "-1:0.5", {}, {0, 1}},
        {"empty: stop at start", "3:3", {}, {0, 0}},
        {"empty: stop before start", "4:2", {}, {0, 0}},
        {"past the end", "100:200", {}, {0, 0}},
        {"reaching past the end", "4:100", {}, {8, {}}},
        {"ISO with Z", "2026-03-14T09:26:54Z:2026-03-14T09:26:55.5Z", {}, {2, 5}},
        {"ISO with offsets", "2026-03-14T10:26:54+01:00:2026-03-14T04:26:55-05:00", {}, {2, 4}},
        {"ISO offset without colon", "2026-03-14T10:26:54.5+0100:", {}, {3, {}}},
        {"ISO with a space and a decimal comma", "2026-03-14 09:26:54,5Z:", {}, {3, {}}},
        {"ISO and seconds", "1:2026-03-14T09:26:55Z", {}, {2, 4}},
        {"ISO past the end", "2026-03-15T00:00:00Z:", {}, {0, 0}},
        {"with a slice: both select", "1:4", {0, {}, 2}, {2, 8, 2}},
        {"with a slice: the slice's steps stay", "1:4", {1, {}, 3}, {4, 8, 3}},
        {"with a slice: the slice ends first", "1:", {0, 4}, {2, 4}},
        {"with a slice past the range", "1:2", {5, {}}, {0, 0}},
    };
    const vxgen::recording recording = half_seconds();
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Every form in this table must parse; the ASSERT ends the case before a missing range is
        // dereferenced.
        const std::optional<time_range> range = parse_time_range(r.range);
        ASSERT_TRUE(range);
        EXPECT_EQ(csv_of(recording, r.also.rows(), range), csv_of(recording, r.same_as.rows(), std::nullopt));
    }
}

// A date-time with no Z or offset is local time in TZ's zone. An hour east of UTC, 10:26:54 local
// is one second after the recording's start, t = 1, and 10:26:55 is t = 2, so the range holds rows
// 2 and 3.
TEST(TimeRange, LocalTimeIsReadInTheZoneTzNames) {
    const zone_east_of_utc zone;
    const vxgen::recording recording = half_seconds();
    EXPECT_EQ(csv_of(recording, numpy_slice{}.rows(), parse_time_range("2026-03-14T10:26:54:2026-03-14T10:26:55")),
              csv_of(recording, numpy_slice{2, 4}.rows(), std::nullopt));
}

// Each channel's rows count its own records; the first channel to reach the last record of the
// range ends the output, as with a slice.
TEST(TimeRange, RowsPerChannelRecordGoByTheirChannelsTime) {
    // Each case holds the range, the slice it must match, and the CSV lines expected after the
    // names comment. Range 5: lies past every channel's last record at t = 2, so only the header
    // line is written.
    struct row {
        const char* range;
        numpy_slice same_as;
        const char* rows;
    };
    const row rows[] = {
        {"1:", {1, {}}, "2, 1.0, 20\r\n2, 2.0, 30\r\n1, 1.0, 5\r\n1, 2.0, 6\r\n"},
        {"1:2", {1, 2}, "2, 1.0, 20\r\n"},
        {":1", {0, 1}, "2, 0.0, 10\r\n"},
        {"5:", {5, {}}, ""},
    };
    const vxgen::recording recording = per_record();
    for (const row& r : rows) {
        SCOPED_TRACE(r.range);
        // The range and the slice must give the same text, and that text must equal the
        // spelled-out rows, so both paths are also held to a fixed answer.
        const std::string text = csv_of(recording, numpy_slice{}.rows(), parse_time_range(r.range));
        EXPECT_EQ(text, csv_of(recording, r.same_as.rows(), std::nullopt));
        EXPECT_EQ(text, std::string("% k, t, value\r\n") + r.rows);
    }
}

TEST(TimeRange, ReadsOnlyTheFormsItKnows) {
    // The refused forms are empty text, no colon, three parts, words, a unit, an exponent, NaN, a
    // month or hour out of range, a day the month lacks, an unknown zone letter and a one-digit
    // offset. Each must give an empty optional rather than throw.
    const char* const refused[] = {"",
                                   "1",
                                   "1:2:3",
                                   "a:b",
                                   "1s:2",
                                   "1e3:",
                                   "nan:",
                                   "2026-13-01T00:00:00Z:",
                                   "2026-02-29:",
                                   "2026-03-14T24:00:00Z:",
                                   "2026-03-14T09:26:53Q:",
                                   "2026-03-14T09:26:53+1:"};
    for (const char* text : refused) EXPECT_FALSE(parse_time_range(text)) << text;
}

// The text of a range reads back to the same instants: seconds as short as they go, date-times
// in UTC whatever zone or offset they were given in.
TEST(TimeRange, TextReadsBackToTheSameRange) {
    // The zone makes local date-times show their conversion to UTC: a bare date reads as local
    // midnight and prints as 23:00Z of the day before, and 10:30 local prints as 09:30Z.
    const zone_east_of_utc zone;
    struct row {
        const char* given;
        const char* text;
    };
    const row rows[] = {
        {"10:20.5", "10:20.5"},
        {":60", ":60"},
        {"1.25:", "1.25:"},
        {":", ":"},
        {"-5:0.1", "-5:0.1"},
        {"2026-03-14T09:30:00Z:", "2026-03-14T09:30:00Z:"},
        {"2026-03-14T10:30:00.125+01:00:2026-03-14T09:31:00Z", "2026-03-14T09:30:00.125Z:2026-03-14T09:31:00Z"},
        {"2026-03-14T10:30:00:", "2026-03-14T09:30:00Z:"},
        {"3:2026-03-14", "3:2026-03-13T23:00:00Z"},
    };
    // Two optional time points match when both are absent, or when both are present with equal
    // seconds and equal absolute fields.
    const auto same = [](const std::optional<time_point>& a, const std::optional<time_point>& b) {
        return a.has_value() == b.has_value() && (!a || (a->seconds == b->seconds && a->absolute == b->absolute));
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.given);
        const std::optional<time_range> range = parse_time_range(r.given);
        ASSERT_TRUE(range);
        // The text must be the expected form, and reading that text again must give the same start
        // and stop.
        EXPECT_EQ(time_range_text(*range), r.text);
        const std::optional<time_range> again = parse_time_range(time_range_text(*range));
        ASSERT_TRUE(again);
        EXPECT_TRUE(same(range->start, again->start));
        EXPECT_TRUE(same(range->stop, again->stop));
    }
}

// A time range needs a t or T column, and t must not fall. A time_step of 0 is accepted and a
// negative one is refused. Every refusal must come as an exception carrying
// error::bad_output_spec.
TEST(TimeRange, NeedsATimeColumnAndATimeThatRises) {
    struct row {
        const char* name;
        const char* output_spec;
        double time_step;
        bool refused;
    };
    const row rows[] = {
        {"t", "{t},{n}", 0.5, false},
        {"absolute T", "{n},{T}", 0.5, false},
        {"no time column", "{n},{ch0[0]}", 0.5, true},
        {"time stands still", "{t}", 0.0, false},
        {"time runs backwards", "{t}", -0.5, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        vxgen::recording recording = half_seconds(r.output_spec);
        recording.time_step = r.time_step;
        // A refusal shows as a throw from the conversion; a case meant to be refused that converts
        // anyway fails at EXPECT_FALSE.
        try {
            csv_of(recording, numpy_slice{}.rows(), parse_time_range("1:2"));
            EXPECT_FALSE(r.refused);
        } catch (const exception& failure) {
            EXPECT_TRUE(r.refused) << failure.what();
            EXPECT_EQ(failure.error_code(), error::bad_output_spec);
        }
    }
}

}  // namespace
}  // namespace vxfr::testing

/*
 * Tests read_recording_facts: the column names and formats it derives from the header, the header
 * it hands back, a survey of the data to its end, and that reader errors reach the caller as
 * exceptions.
 */
#include "engine/inspect/recording_facts.h"

#include "support/core/error.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vxfr {

// Lets googletest print a column_facts as name, format and source when a comparison fails; it sits
// in vxfr so argument-dependent lookup finds it.
void PrintTo(const column_facts& c, std::ostream* out) { *out << c.name << " " << c.format << " " << c.source; }

namespace {

using vxfr::testing::input_of;

// The columns are named as the writers name them, from the names line of the header text.
TEST(RecordingFacts, NameTheColumnsAsTheWritersDo) {
    // Names come from the "% Time, Load, Record" line, not from "% Bench". A column's format is
    // its spec's printf form, %.10e when the spec gives none, and a repeated name gets a trailing
    // underscore.
    struct row {
        const char* label;
        std::string output_spec;
        std::string comment;
        std::vector<column_facts> columns;
    };
    const row rows[] = {
        {"names line",
         "{t:.3f},{ch0[0]:.1f},{n}",
         "% Bench\r\n% Time, Load, Record\r\n",
         {{"Time", "%.3f", "t"}, {"Load", "%.1f", "ch0[0]"}, {"Record", "%.10e", "n"}}},
        {"a name twice",
         "{t},{ch0[0]},{ch0[0]}",
         "% Time, Load, Load\r\n",
         {{"Time", "%.10e", "t"}, {"Load", "%.10e", "ch0[0]"}, {"Load_", "%.10e", "ch0[0]"}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        vxgen::recording recording;
        recording.version = '3';
        recording.record_spec = "<s16";
        // One channel with a processing spec, whose text the facts must return unchanged.
        recording.channels = {{0, 1.5, "*0.5", {}}};
        recording.output_spec = r.output_spec;
        recording.comment = r.comment;
        const recording_facts facts = read_recording_facts(input_of(recording).get());
        EXPECT_EQ(facts.version, '3');
        EXPECT_EQ(facts.columns, r.columns);
        EXPECT_EQ(facts.header.output_spec, r.output_spec);
        EXPECT_EQ(facts.header.comment, r.comment);
        ASSERT_EQ(facts.header.channels.size(), 1U);
        EXPECT_EQ(facts.header.channels[0].processing_spec, "*0.5");
    }
}

// The data is read to its end: the survey's rows and how the data ended.
TEST(RecordingFacts, SurveyTheDataToItsEnd) {
    struct row {
        std::uint64_t rows;
    };
    // Even with no rows the data must end whole and the input must hold bytes.
    for (const row r : {row{0}, row{1}, row{37}}) {
        const vxgen::recording recording = make_recording(vxfr::testing::numbered_sample{.rows = r.rows});
        const recording_facts facts = read_recording_facts(input_of(recording).get());
        EXPECT_EQ(facts.survey.rows, r.rows);
        EXPECT_EQ(facts.survey.end.how, data_end::kind::whole);
        EXPECT_GT(facts.survey.input_bytes, 0U);
    }
}

TEST(RecordingFacts, PassReaderFailuresOn) {
    vxgen::recording r;
    // A wrong magic must make the reader throw unrecognised_format and read_recording_facts let it
    // through; reaching ADD_FAILURE means nothing threw.
    r.magic = "XV";
    try {
        read_recording_facts(input_of(r).get());
        ADD_FAILURE() << "read the facts of a file that is not a recording";
    } catch (const exception& e) {
        EXPECT_EQ(e.error_code(), error::unrecognised_format);
    }
}

}  // namespace
}  // namespace vxfr

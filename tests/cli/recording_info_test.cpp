#include "cli/recording_info.h"

#include "reader/error.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <string>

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
    r.output_spec = "{t:.2f},{ch0[1]},{ch1[0]:04.0f},{n}";
    r.comment = "% Bench\r\n% Acquired 2026-03-14 13:10:00\r\n% time, volts, volts, record\r\n";
    const std::string expected =
        "Version:     4\n"
        "Time base:   step 0.25, start 1773493800, offset 1.5\n"
        "Info:        byte 7, number -3\n"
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

TEST(RecordingInfo, PassesReaderFailuresOn) {
    vxgen::recording r;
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

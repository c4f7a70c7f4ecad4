/*
 * Converts a six-row recording in each of five formats under several cut and limit settings, and
 * checks that outputs of an early end carry the recording's modification time while the others are
 * newer. Each case ages the recording by an hour and converts it once with skip_existing set. It
 * then compares every output's time with the recording's and asks find_earlier_outputs for the
 * same files and its up-to-date verdict. A second conversion must convert again exactly when the
 * first ended early, and skip the recording otherwise.
 */
#include "engine/outputs/earlier_outputs.h"

#include "engine/batch/conversion_job.h"
#include "tests/engine/batch_fixture.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace vxfr::testing {
namespace {

// On a failed stat the expectation records the failure, and the zero-initialised record yields a
// zero time.
timespec modified(const std::string& path) {
    struct stat file {};
    EXPECT_EQ(::stat(path.c_str(), &file), 0) << path;
    return file.st_mtim;
}

// Seconds and nanoseconds must both match, since early outputs are given the recording's own time,
// not one near it.
bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// An hour back, so that outputs written now are after it whatever the clock's resolution.
void make_older(const std::string& path) {
    // For utimensat index 0 is the access time and index 1 the modification time; both are set to
    // the same moment an hour before now.
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= 3600;
    times[0] = times[1];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Runs one recording through a job with skip_existing set and waits for its done callback; if the
// callback never comes, drain_until's expectation fails and an empty batch_result is returned.
vxfr::batch_result convert_skipping(DEVezoVerurizurFormat format, const std::string& recording,
                                    const vx::convert::options_t& limits, const vxfr::slice& rows) {
    vxfr::conversion_job job = vxfr::make_job(format);
    job.files = {recording};
    job.settings.limits = limits;
    job.settings.slice = rows;
    job.skip_existing = true;
    std::optional<vxfr::batch_result> result;
    job.done = [&result](vxfr::batch_result r) { result = std::move(r); };
    vxfr::start_job(std::move(job));
    EXPECT_TRUE(drain_until([&result] { return result.has_value(); }));
    return result.value_or(vxfr::batch_result{});
}

// Outputs whose data ended early carry the recording's own modification time, in every format,
// so that a run that skips up-to-date outputs converts that recording again; whole outputs, even
// empty ones, are newer than their recording and are left alone.
TEST(EarlierOutputs, OutputsOfAnEarlyEndAreNeverUpToDate) {
    struct row {
        const char* label;
        bool cut;  // the recording's last chunk cut short
        vx::convert::options_t limits;
        vxfr::slice rows;
        bool early;
    };
    const vxfr::slice every{};
    // Start and end both sit at the largest row number, which six rows never reach, so no row is
    // selected.
    const vxfr::slice none{~std::uint64_t{0}, ~std::uint64_t{0}, 1};
    const row rows[] = {
        {"whole", false, {0, 0, 0}, every, false},
        {"cut", true, {0, 0, 0}, every, true},
        {"cut, in parts", true, {0, 2, 0}, every, true},
        {"the file limit with rows left", false, {0, 2, 2}, every, true},
        {"the file limit with no row left", false, {0, 3, 2}, every, false},
        {"no row asked for", false, {0, 0, 0}, none, false},
    };
    const DEVezoVerurizurFormat formats[] = {DEVezoVerurizurFormatCSV, DEVezoVerurizurFormatHDF5,
                                             DEVezoVerurizurFormatMATLAB, DEVezoVerurizurFormatNumPy,
                                             DEVezoVerurizurFormatParquet};
    for (const DEVezoVerurizurFormat format : formats) {
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(r.label) + ", format " + std::to_string(int(format)));
            const temp_folder folder;
            const std::string recording = folder / "run.vx";
            vxgen::recording made = make_recording(numbered_sample{.rows = 6});
            // Three bytes short of the full written size cuts into the last chunk.
            if (r.cut) made.truncate_at = vxgen::write(made).size() - 3;
            vxgen::write_file(made, recording);
            make_older(recording);

            const vxfr::batch_result first = convert_skipping(format, recording, r.limits, r.rows);
            ASSERT_EQ(first.code, error::none) << first.failure;
            ASSERT_EQ(first.converted.size(), 1u);
            EXPECT_EQ(ended_early(first.converted[0].report.end), r.early);
            const std::vector<std::string>& files = first.converted[0].report.files;
            ASSERT_FALSE(files.empty());
            for (const std::string& file : files)
                EXPECT_EQ(same_time(modified(file), modified(recording)), r.early) << file;
            const std::string output_name = folder / ("run." + vxfr::make_job(format).extension);
            const vxfr::earlier_outputs earlier = vxfr::find_earlier_outputs(recording, output_name);
            EXPECT_EQ(earlier.files, files);
            EXPECT_EQ(earlier.up_to_date, !r.early);

            const vxfr::batch_result second = convert_skipping(format, recording, r.limits, r.rows);
            ASSERT_EQ(second.code, error::none) << second.failure;
            EXPECT_EQ(second.skipped.size(), r.early ? 0u : 1u);
            EXPECT_EQ(second.converted.size(), r.early ? 1u : 0u);
        }
    }
}

}  // namespace
}  // namespace vxfr::testing

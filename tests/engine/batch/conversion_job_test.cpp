/*
 * Drives whole conversion batches through start_job and checks what comes back: the outcome code
 * and failure text, the output names, the files left in the folder, the notes sent to a sink, and
 * the per-recording results. Most tests build a job with make_job, point it at recordings made by
 * write_numbered, and pass it to run, which waits on the main-thread queue for the done callback.
 * A few install their own done or recording_done hooks and drain with drain_until so they can
 * inspect the whole batch_result. Substitute entry functions stand in for the format's converter
 * to force a cancellation or a particular exception.
 */
#include "engine/batch/conversion_job.h"

#include "engine/writers/csv/csv_writer.h"
#include "support/core/serial_queue.h"
#include "tests/engine/batch_fixture.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vxfr::testing {
namespace {

namespace fs = std::filesystem;

// Writes a recording of `rows` numbered rows into the folder and returns its full path as a
// string, ready to go into job.files.
std::string write_numbered(const temp_folder& folder, const std::string& name, std::uint64_t rows) {
    vxgen::write_file(make_recording(numbered_sample{.rows = rows}), folder / name);
    return folder / name;
}

// Runs one job as the single batch of a log: done is replaced by the log's result_of(0), so any
// done hook set on the job is dropped. The call drains the main-thread queue until that result
// arrives; after drain_until's one-minute limit the expectation fails and the empty outcome is
// returned.
batch_outcome run(vxfr::conversion_job job) {
    batch_log log(1);
    job.done = log.result_of(0);
    vxfr::start_job(std::move(job));
    EXPECT_TRUE(log.wait_for_all());
    return log.outcome(0);
}

// The CSV entry, except that its second recording waits until the batch has been cancelled; the
// cancellation is asked for by the test's progress callback, so it lands while that recording
// is being converted, whatever the threads' timing.
conversion_report csv_cancelled_in_second(std::FILE* input, conversion_settings settings) {
    // The count lives for the whole process, so only the second call ever made in it waits.
    static int calls = 0;  // the conversion worker is the only caller
    // Polls settings.progress every millisecond until it returns false; each poll also gives the
    // job's progress hook a chance to run, and that hook sets the flag for index 1.
    if (++calls == 2) {
        while (settings.progress(0.0)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Only after the wait does the real CSV conversion start, so b.vx is converted with the flag
    // already set and stops as cancelled.
    return vx_to_csv(input, std::move(settings));
}

// Three 3-row recordings with the cancellation landing in the second: a.csv is the only reported
// output, b.vx is blamed with the cancelled code, and c.vx is never started.
TEST(ConversionJob, CancellingDuringTheSecondOfThreeReportsTheFirstOnly) {
    temp_folder folder;
    vxfr::conversion_job job = vxfr::make_job(DEVezoVerurizurFormatCSV);
    job.entry = csv_cancelled_in_second;
    job.files = {write_numbered(folder, "a.vx", 3), write_numbered(folder, "b.vx", 3),
                 write_numbered(folder, "c.vx", 3)};
    // The flag handle is copied before the job is moved into run, so the lambda still reaches the
    // same flag the job checks.
    const vxfr::cancellation_flag cancel = job.cancelled;
    job.progress = [cancel](int index, double) {
        if (index == 1) cancel->store(true);
    };

    const batch_outcome outcome = run(std::move(job));
    EXPECT_EQ(outcome.code, error::cancelled);
    EXPECT_EQ(outcome.failure, "12: Cancelled");
    EXPECT_EQ(outcome.failed_input, folder / "b.vx");
    EXPECT_EQ(outcome.outputs, std::vector<std::string>{folder / "a.csv"});
    EXPECT_TRUE(fs::exists(folder / "b-temp-1.csv")) << "the cancelled recording keeps its temporary file";
    EXPECT_FALSE(fs::exists(folder / "b.csv"));
    EXPECT_FALSE(fs::exists(folder / "c.csv"));
    EXPECT_FALSE(fs::exists(folder / "c-temp-1.csv"));
}

// A chosen output_name replaces the default run.csv, and the slice {2, 7, 2} applied to 9 rows
// must leave exactly rows 2, 4, 6 and 8 in the file.
TEST(ConversionJob, WritesTheGivenNameAndSlice) {
    temp_folder folder;
    vxfr::conversion_job job = vxfr::make_job(DEVezoVerurizurFormatCSV);
    job.files = {write_numbered(folder, "run.vx", 9)};
    // Given as a full path, the name is used as it stands, .txt extension included.
    job.output_name = vx::string(folder / "chosen.txt");
    job.settings.slice = {2, 7, 2};
    const batch_outcome outcome = run(std::move(job));
    EXPECT_EQ(outcome.code, error::none);
    EXPECT_EQ(outcome.outputs, std::vector<std::string>{folder / "chosen.txt"});
    EXPECT_EQ(read_file(folder / "chosen.txt"), numbered_csv(numbered_sample{}.comment, {2, 4, 6, 8}));
    EXPECT_FALSE(fs::exists(folder / "run.csv"));
}

using heard_note = std::pair<note_kind, std::string>;

// Every line a conversion has to say reaches the job's sink, whole and of its kind, and none the
// console; without a sink the run is quiet.
TEST(ConversionJob, EveryNoteReachesTheSink) {
    constexpr note_kind account = note_kind::account;
    constexpr note_kind remark = note_kind::remark;
    struct notes_case {
        const char* label;
        DEVezoVerurizurFormat format;
        bool corrupt;
        vx::convert::options_t limits;
        vxfr::slice slice;
        std::vector<heard_note> expected;
    };
    // Expected after the limit notes in the row limit and file size limit cases, where the 5 rows
    // overrun a limit and the conversion carries on into further files.
    const std::string renaming = "    ...renaming output files...\n";
    // clang-format off
    const notes_case cases[] = {
        {"end of slice", DEVezoVerurizurFormatCSV, false, {0, 0, 0}, {1, 3, 1},
         {{account, "    ...reached end of slice (--slice[1:3:1])\n"}}},
        {"row limit", DEVezoVerurizurFormatCSV, false, {0, 3, 0}, {},
         {{account, "    ...reached row limit (--row-count-limit=3)\n"}, {account, renaming}}},
        {"file size limit", DEVezoVerurizurFormatCSV, false, {40, 0, 0}, {},
         {{account, "    ...reached file size limit (--file-size-limit=40)\n"},
          {account, "    ...reached file size limit (--file-size-limit=40)\n"},
          {account, renaming}}},
        {"maximum files", DEVezoVerurizurFormatCSV, false, {0, 1, 1}, {},
         {{account, "    ...reached row limit (--row-count-limit=1)\n"},
          {account, "    ...exceeded maximum output files (use --max-output-files to increase limit)\n"}}},
        {"nothing to stop it", DEVezoVerurizurFormatNumPy, false, {0, 0, 0}, {}, {}},
        {"corrupted input", DEVezoVerurizurFormatCSV, true, {0, 0, 0}, {},
         {{remark, "Input file corrupted, aborting...\n"}}},
        {"MAT size limit", DEVezoVerurizurFormatMATLAB, false, {std::uint64_t{2} << 30, 0, 0}, {},
         {{remark, "Option --mat applies --file-size-limit=1610612736\n"}}},
    };
    // clang-format on
    for (const notes_case& c : cases) {
        // Each case runs twice: with a sink the notes must match the expected list exactly,
        // without one nothing may be heard, and in both runs nothing may reach stdout or stderr.
        for (const bool sink : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (sink ? "" : ", no sink"));
            temp_folder folder;
            vxfr::conversion_job job = vxfr::make_job(c.format);
            job.files = {folder / "run.vx"};
            // The corrupt case uses a recording that breaks after two rows and must end with
            // bad_record_spec; all other cases use 5 numbered rows.
            vxgen::write_file(c.corrupt ? corrupt_after_two_rows() : make_recording(numbered_sample{.rows = 5}),
                              job.files[0]);
            job.settings.limits = c.limits;
            job.settings.slice = c.slice;
            std::vector<heard_note> heard;  // written by the worker, read once its result is in
            if (sink) {
                job.settings.notes = [&heard](note_kind kind, const std::string& line) {
                    heard.emplace_back(kind, line);
                };
            }
            // Flushing before the capture keeps earlier buffered output out of it, and flushing
            // after the run makes anything the conversion buffered show up in the captured text.
            std::fflush(stdout);
            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            const batch_outcome outcome = run(std::move(job));
            std::fflush(stdout);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(outcome.code, c.corrupt ? error::bad_record_spec : error::none);
            EXPECT_EQ(heard, sink ? c.expected : std::vector<heard_note>{});
        }
    }
}

// Uses its own done hook rather than run, so the full batch_result, including each recording's
// conversion report, can be inspected.
TEST(ConversionJob, ReportsTheRecordingsTheFileLimitCutShort) {
    temp_folder folder;
    vxfr::conversion_job job = vxfr::make_job(DEVezoVerurizurFormatCSV);
    // Two rows per file and two files per recording: 4 of cut.vx's 5 rows, all 3 of whole.vx.
    job.files = {write_numbered(folder, "cut.vx", 5), write_numbered(folder, "whole.vx", 3)};
    job.settings.limits = {0, 2, 2};
    std::optional<vxfr::batch_result> result;
    job.done = [&result](vxfr::batch_result r) { result = std::move(r); };
    vxfr::start_job(std::move(job));
    // ASSERT, so the dereferences of result below are never reached when no result arrived in
    // time.
    ASSERT_TRUE(drain_until([&result] { return result.has_value(); }));

    EXPECT_EQ(result->code, error::none);
    EXPECT_EQ(result->outputs.size(), 4u);
    ASSERT_EQ(result->converted.size(), 2u);
    EXPECT_EQ(result->converted[0].path.str(), folder / "cut.vx");
    EXPECT_EQ(result->converted[0].report.end.how, data_end::kind::file_limit);
    EXPECT_EQ(result->converted[0].report.end.files, 2u);
    EXPECT_EQ(result->converted[0].report.rows, 4u);
    EXPECT_EQ(result->converted[1].report.end.how, data_end::kind::whole);
    EXPECT_EQ(result->converted[1].report.rows, 3u);
}

// Each recording's end as the recording_done hook hears it.
struct recording_end {
    int index;
    error code;
    std::string failed_input;
    // Size of that recording's converted list: 1 for a good recording, 0 for the missing one.
    std::size_t converted;
};

// A missing recording between two good ones: with keep_going the batch goes on past it and each
// recording's end is told on its own; without, the batch stops there and says nothing of the rest.
TEST(ConversionJob, TellsEachRecordingsEndAndGoesOnWhenAsked) {
    for (const bool keep_going : {false, true}) {
        SCOPED_TRACE(keep_going ? "going on" : "stopping");
        temp_folder folder;
        vxfr::conversion_job job = vxfr::make_job(DEVezoVerurizurFormatCSV);
        // The middle path is never written, so opening it fails with the platform code.
        job.files = {write_numbered(folder, "a.vx", 3), folder / "missing.vx", write_numbered(folder, "c.vx", 4)};
        job.keep_going = keep_going;
        std::vector<recording_end> ends;
        job.recording_done = [&ends](int index, vxfr::batch_result one) {
            ends.push_back({index, one.code, one.failed_input.str(), one.converted.size()});
        };
        std::optional<vxfr::batch_result> result;
        job.done = [&result](vxfr::batch_result r) { result = std::move(r); };
        vxfr::start_job(std::move(job));
        ASSERT_TRUE(drain_until([&result] { return result.has_value(); }));

        // With or without keep_going, the final result carries the missing file's code and path,
        // even when c.vx converts after it.
        EXPECT_EQ(result->code, error::platform);
        EXPECT_EQ(result->failed_input.str(), folder / "missing.vx");
        // Stopping hears the ends of a.vx and missing.vx only; going on adds the end of c.vx.
        ASSERT_EQ(ends.size(), keep_going ? 3u : 2u);
        EXPECT_EQ(ends[0].index, 0);
        EXPECT_EQ(ends[0].code, error::none);
        EXPECT_EQ(ends[0].converted, 1u);
        EXPECT_EQ(ends[1].index, 1);
        EXPECT_EQ(ends[1].code, error::platform);
        EXPECT_EQ(ends[1].failed_input, folder / "missing.vx");
        EXPECT_EQ(ends[1].converted, 0u);
        EXPECT_EQ(fs::exists(folder / "c.csv"), keep_going);
        if (keep_going) {
            EXPECT_EQ(ends[2].index, 2);
            EXPECT_EQ(ends[2].code, error::none);
            ASSERT_EQ(result->converted.size(), 2u);
            EXPECT_EQ(result->converted[1].report.rows, 4u);
            ASSERT_EQ(result->outputs.size(), 2u);
            EXPECT_EQ(result->outputs[1].str(), folder / "c.csv");
        }
    }
}

// One substitute entry together with the code and text the batch must report for it.
struct failure_case {
    const char* label;
    conversion_entry* entry;
    error code;
    const char* failure;
};

conversion_report throws_code_zero(std::FILE*, conversion_settings) {
    throw exception(error::none, "reported as no error");
}

conversion_report throws_standard(std::FILE*, conversion_settings) { throw std::length_error("too long"); }

conversion_report throws_other(std::FILE*, conversion_settings) { throw 42; }

conversion_report throws_version(std::FILE*, conversion_settings) { throw exception(error::unsupported_version); }

// The result carries the code and the text of the failure; a failure is never reported as code 0.
TEST(ConversionJob, ReportsTheCodeAndTextOfTheFailure) {
    // An exception carrying code none is still reported as a platform failure, with its text kept
    // as given; a standard exception keeps its what() text, and anything else thrown gets a fixed
    // message.
    const failure_case cases[] = {
        {"reader failure", throws_version, error::unsupported_version, "5: Unsupported file version"},
        {"exception carrying code 0", throws_code_zero, error::platform, "0: reported as no error"},
        {"standard exception", throws_standard, error::platform, "1: too long"},
        {"anything else", throws_other, error::platform, "1: Unknown failure"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_folder folder;
        vxfr::conversion_job job = vxfr::make_job(DEVezoVerurizurFormatCSV);
        job.entry = c.entry;
        job.files = {write_numbered(folder, "run.vx", 3)};
        const batch_outcome outcome = run(std::move(job));
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.failed_input, folder / "run.vx");
        // A batch whose only recording fails lists no outputs.
        EXPECT_TRUE(outcome.outputs.empty());
    }
}

// The failure text carries the system's reason for the failed open inside the fixed message.
TEST(ConversionJob, NamesAnInputThatCannotBeOpened) {
    temp_folder folder;
    vxfr::conversion_job job = vxfr::make_job(DEVezoVerurizurFormatCSV);
    job.files = {folder / "missing.vx"};
    const batch_outcome outcome = run(std::move(job));
    EXPECT_EQ(outcome.code, error::platform);
    EXPECT_EQ(outcome.failure, "1: Failed to open input file (2: No such file or directory)");
    EXPECT_EQ(outcome.failed_input, folder / "missing.vx");
}

// vxconvert -j: jobs on queues of their own convert at the same time, in every format (the HDF5
// library among them), and each writes what it would have written alone. scripts/test runs this
// under ThreadSanitizer too.
TEST(ConversionJob, JobsOnQueuesOfTheirOwnConvertAlongside) {
    temp_folder alone;
    temp_folder together;
    const DEVezoVerurizurFormat formats[] = {DEVezoVerurizurFormatCSV,    DEVezoVerurizurFormatNumPy,
                                             DEVezoVerurizurFormatMATLAB, DEVezoVerurizurFormatHDF5,
                                             DEVezoVerurizurFormatCSV,    DEVezoVerurizurFormatNumPy};
    constexpr int jobs = static_cast<int>(std::size(formats));
    // Job k converts its own recording of 20000 + 1000k rows (20000 for run0, 25000 for run5)
    // under a 15000-row limit, so every job writes two files. Building the same jobs in two
    // folders lets the concurrent run be compared with the sequential one.
    const auto job_for = [&formats](const temp_folder& folder, int k) {
        vxfr::conversion_job job = vxfr::make_job(formats[k]);
        job.files = {
            write_numbered(folder, "run" + std::to_string(k) + ".vx", 20000 + 1000 * static_cast<std::uint64_t>(k))};
        job.settings.limits.row_count_limit = 15000;
        return job;
    };

    std::vector<batch_outcome> expected;
    // The sequential reference: run waits for each job's result before the next job is built.
    for (int k = 0; k < jobs; ++k) expected.push_back(run(job_for(alone, k)));

    // A serial queue per job lets the jobs run at the same time; the vector keeps every queue
    // alive until all results are in.
    std::vector<std::unique_ptr<vx::serial_queue>> queues;
    batch_log log(jobs);
    for (int k = 0; k < jobs; ++k) {
        queues.push_back(std::make_unique<vx::serial_queue>("test.worker" + std::to_string(k)));
        vxfr::conversion_job job = job_for(together, k);
        job.done = log.result_of(k);
        vxfr::start_job(std::move(job), *queues.back());
    }
    ASSERT_TRUE(log.wait_for_all());
    for (int k = 0; k < jobs; ++k) {
        SCOPED_TRACE(k);
        const batch_outcome& outcome = log.outcome(k);
        EXPECT_EQ(outcome.code, error::none);
        ASSERT_EQ(outcome.outputs.size(), 2u);
        for (std::size_t f = 0; f < outcome.outputs.size(); ++f) {
            // Only file names are compared, since the two runs write into different folders.
            const std::string name = fs::path(outcome.outputs[f]).filename();
            EXPECT_EQ(fs::path(expected[static_cast<std::size_t>(k)].outputs[f]).filename(), name);
            // HDF5 files carry their creation time; the rest must match byte for byte.
            if (formats[k] != DEVezoVerurizurFormatHDF5) {
                EXPECT_EQ(read_file(together / name), read_file(alone / name));
            }
        }
    }
}

// output_name_for keeps the part of the path below the source folder under out and gives the file
// the hdf5 extension, also for an upper-case .VX or no extension at all. An empty source, or a
// path outside the source, keeps only the file name.
TEST(ConversionJob, AnOutputFolderMirrorsTheTreeBelowItsSource) {
    struct row {
        const char* path;
        const char* source;
        const char* output;
    };
    // clang-format off
    const row rows[] = {
        {"campaign/day1/run.vx", "campaign", "out/day1/run.hdf5"},
        {"campaign/run.VX", "campaign/", "out/run.hdf5"},
        {"./campaign/a.b/run", ".", "out/campaign/a.b/run.hdf5"},
        {"/archive/c/deep/run.vx", "/archive/c", "out/deep/run.hdf5"},
        {"day1/run.vx", "", "out/run.hdf5"},           // a recording given itself
        {"elsewhere/run.vx", "campaign", "out/run.hdf5"},  // not below the source
    };
    // clang-format on
    for (const row& r : rows) {
        vxfr::conversion_job job = vxfr::make_job(DEVezoVerurizurFormatHDF5);
        job.output_dir = vxfr::output_folder{"out", r.source};
        EXPECT_EQ(vxfr::output_name_for(job, vx::string(r.path)).str(), r.output) << r.path;
    }
}

// The format value is cast from a plain integer; the batch fails with a fixed message, blames no
// recording, and writes nothing beside the input.
TEST(ConversionJob, UnknownFormatConvertsNothing) {
    temp_folder folder;
    vxfr::conversion_job job = vxfr::make_job(static_cast<DEVezoVerurizurFormat>(9));
    job.files = {write_numbered(folder, "run.vx", 3)};
    const batch_outcome outcome = run(std::move(job));
    EXPECT_EQ(outcome.code, error::platform);
    EXPECT_EQ(outcome.failure, "1: Unknown output format");
    EXPECT_EQ(outcome.failed_input, "") << "no recording is to blame";
    EXPECT_EQ(folder.names(), std::vector<std::string>{"run.vx"});
}

}  // namespace
}  // namespace vxfr::testing

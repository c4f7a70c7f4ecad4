/*
 * Tests vx::convert::files, which converts a list of recordings in the background, reports each
 * step through a progress callback and reports the end through a result callback. batch_log
 * supplies those callbacks per batch, records each event in order with its thread, and waits for
 * every batch to finish. conversion_queue_hold keeps queued batches from starting while it lives.
 * The tests check outputs on disk, the order of events, the result fields and the thread the
 * callbacks ran on.
 */
#include "engine/batch/batch_service.h"

#include "support/core/main_thread_queue.h"
#include "tests/engine/batch_fixture.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vxfr::testing {
namespace {

namespace fs = std::filesystem;

// Creates each name's parent folders first, so names such as a.b/run can be written. Returns the
// paths in the order given.
vx::strarray write_recordings(const temp_folder& folder, const std::vector<std::string>& names, std::uint64_t rows) {
    vx::strarray paths;
    for (const std::string& name : names) {
        fs::create_directories(fs::path(folder / name).parent_path());
        vxgen::write_file(make_recording(numbered_sample{.rows = rows}), folder / name);
        paths.emplace_back(folder / name);
    }
    return paths;
}

// Each recorded callback must have run on the test's own thread, not on a conversion worker.
void expect_callbacks_on_this_thread(const batch_log& log) {
    for (const batch_event& e : log.events()) EXPECT_EQ(e.thread, std::this_thread::get_id());
}

TEST(BatchService, EmptyListIsDoneWithCodeZeroAndNoProgress) {
    batch_log log(1);
    // An empty list still produces a result, with error::none and no outputs, and no progress
    // event.
    vx::convert::files({}, DEVezoVerurizurFormatCSV, {}, log.progress_of(0), log.result_of(0));
    ASSERT_TRUE(log.wait_for_all());
    EXPECT_EQ(log.outcome(0).code, error::none);
    EXPECT_TRUE(log.outcome(0).outputs.empty());
    EXPECT_TRUE(log.progress_indices(0).empty());
    expect_callbacks_on_this_thread(log);
}

// The names of a recording of 40 rows split at two rows per file: -01 to -20, and the header-only
// -21 because the data ends exactly on the limit.
std::vector<std::string> split_names(const temp_folder& folder, const std::string& stem) {
    std::vector<std::string> names;
    // The 21 names run from -01 to -21, and %02d gives them the two digits the split uses.
    for (int k = 1; k <= 21; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "%s-%02d.csv", stem.c_str(), k);
        names.push_back(folder / name);
    }
    return names;
}

// Both batches are queued before either may start, and each writes dozens of files, so batches
// run side by side would interleave their calls.
TEST(BatchService, BatchesQueuedTogetherRunOneAfterTheOther) {
    temp_folder folder;
    const vx::strarray first = write_recordings(folder, {"a.vx", "b.vx", "c.vx"}, 40);
    const vx::strarray second = write_recordings(folder, {"d.vx", "e.vx"}, 40);
    // The middle value is taken as the rows per file. 40 rows at 2 per file give 20 data files
    // plus the header-only 21st for each recording.
    const vx::convert::options_t two_rows_per_file{0, 2, 0};
    batch_log log(2);
    {
        // While the hold lives no batch may start, so both batches are queued before the first one
        // runs.
        conversion_queue_hold hold;
        vx::convert::files(first, DEVezoVerurizurFormatCSV, two_rows_per_file, log.progress_of(0), log.result_of(0));
        vx::convert::files(second, DEVezoVerurizurFormatCSV, two_rows_per_file, log.progress_of(1), log.result_of(1));
    }
    ASSERT_TRUE(log.wait_for_all());

    const long first_done = log.done_position(0);
    const auto second_starts =
        std::find_if(log.events().begin(), log.events().end(), [](const batch_event& e) { return e.batch == 1; });
    ASSERT_NE(second_starts, log.events().end());
    // The first event of batch 1 must come directly after batch 0's result and must be a progress
    // event.
    EXPECT_EQ(second_starts - log.events().begin(), first_done + 1)
        << "the second batch began before the first was done";
    EXPECT_EQ(second_starts->kind, batch_event::progress);

    std::vector<std::string> first_outputs;
    for (const char* stem : {"a", "b", "c"}) {
        const std::vector<std::string> names = split_names(folder, stem);
        first_outputs.insert(first_outputs.end(), names.begin(), names.end());
    }
    EXPECT_EQ(log.outcome(0).code, error::none);
    EXPECT_EQ(log.outcome(0).outputs, first_outputs);
    EXPECT_EQ(log.outcome(1).code, error::none);
    // Two recordings of 21 files each.
    EXPECT_EQ(log.outcome(1).outputs.size(), 42u);
    expect_callbacks_on_this_thread(log);
}

TEST(BatchService, ProgressIndexCountsRecordingsFromZeroInEveryCall) {
    temp_folder folder;
    const vx::strarray recordings = write_recordings(folder, {"a.vx", "b.vx"}, 5);
    batch_log log(2);
    // The two calls are not held, so the second may be queued while the first runs. Each call must
    // still number its own recordings 0 and 1, in rising order.
    for (int batch = 0; batch < 2; ++batch) {
        vx::convert::files(recordings, DEVezoVerurizurFormatCSV, {0, 2, 0}, log.progress_of(batch),
                           log.result_of(batch));
    }
    ASSERT_TRUE(log.wait_for_all());
    for (int batch = 0; batch < 2; ++batch) {
        const std::vector<int> indices = log.progress_indices(batch);
        ASSERT_FALSE(indices.empty());
        EXPECT_EQ(indices.front(), 0) << "batch " << batch;
        EXPECT_EQ(indices.back(), 1) << "batch " << batch;
        EXPECT_TRUE(std::is_sorted(indices.begin(), indices.end())) << "batch " << batch;
    }
    expect_callbacks_on_this_thread(log);
}

struct naming_case {
    const char* input;
    DEVezoVerurizurFormat format;
    const char* output;
};

TEST(BatchService, NamesEachOutputAfterItsRecording) {
    // The final extension gives way to the format's: run.vx and run give run.csv, run.old.VX gives
    // run.old.hdf5, and run. gives run.mat. A dot in a folder name such as a.b or version.2 is
    // left alone.
    const naming_case cases[] = {
        {"run", DEVezoVerurizurFormatCSV, "run.csv"},
        {"run.vx", DEVezoVerurizurFormatCSV, "run.csv"},
        {"a.b/run", DEVezoVerurizurFormatCSV, "a.b/run.csv"},
        {"data/version.2/run", DEVezoVerurizurFormatNumPy, "data/version.2/run.npy"},
        {"run.old.VX", DEVezoVerurizurFormatHDF5, "run.old.hdf5"},
        {"run.", DEVezoVerurizurFormatMATLAB, "run.mat"},
    };
    for (const naming_case& c : cases) {
        SCOPED_TRACE(c.input);
        // A fresh folder per case, so the single output can be checked by its exact path.
        temp_folder folder;
        const vx::strarray input = write_recordings(folder, {c.input}, 3);
        batch_log log(1);
        vx::convert::files(input, c.format, {}, log.progress_of(0), log.result_of(0));
        ASSERT_TRUE(log.wait_for_all());
        EXPECT_EQ(log.outcome(0).code, error::none);
        EXPECT_EQ(log.outcome(0).outputs, std::vector<std::string>{folder / c.output});
        EXPECT_TRUE(fs::is_regular_file(folder / c.output));
    }
}

struct stopping_case {
    const char* label;
    void (*damage)(vxgen::recording&);  // null: the second path names no file at all
    error code;
};

// The batch stops at the second of three recordings: the first is reported, the third untouched.
TEST(BatchService, StopsAtTheFirstRecordingThatFails) {
    // Each case breaks the second recording in its own way and expects that failure's code as the
    // batch's result.
    const stopping_case cases[] = {
        {"cannot be opened", nullptr, error::platform},
        {"too short", [](vxgen::recording& r) { r.truncate_at = 2; }, error::end_of_file},
        {"not a recording", [](vxgen::recording& r) { r.magic = "XV"; }, error::unrecognised_format},
        {"unknown version", [](vxgen::recording& r) { r.version = '7'; }, error::unsupported_version},
    };
    for (const stopping_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_folder folder;
        vx::strarray paths = write_recordings(folder, {"first.vx"}, 3);
        paths.emplace_back(folder / "second.vx");
        // Without a damage function the second path is never written, so opening it fails with
        // error::platform.
        if (c.damage != nullptr) {
            vxgen::recording broken = make_recording(numbered_sample{});
            c.damage(broken);
            vxgen::write_file(broken, folder / "second.vx");
        }
        const vx::strarray third = write_recordings(folder, {"third.vx"}, 3);
        paths.push_back(third.front());

        batch_log log(1);
        vx::convert::files(paths, DEVezoVerurizurFormatCSV, {}, log.progress_of(0), log.result_of(0));
        ASSERT_TRUE(log.wait_for_all());
        EXPECT_EQ(log.outcome(0).code, c.code);
        EXPECT_EQ(log.outcome(0).outputs, std::vector<std::string>{folder / "first.csv"});
        EXPECT_FALSE(fs::exists(folder / "third.csv"));
        const std::vector<int> indices = log.progress_indices(0);
        // Progress index 2 would belong to the third recording, so none may be reported.
        EXPECT_EQ(std::count(indices.begin(), indices.end(), 2), 0) << "the third recording was touched";
        expect_callbacks_on_this_thread(log);
    }
}

// The whole result names the recording that stopped the batch, beside the text of its failure.
TEST(BatchService, ResultNamesTheRecordingThatFailed) {
    temp_folder folder;
    vx::strarray paths = write_recordings(folder, {"first.vx"}, 3);
    vxgen::recording broken = make_recording(numbered_sample{});
    broken.truncate_at = 2;
    vxgen::write_file(broken, folder / "second.vx");
    paths.emplace_back(folder / "second.vx");

    batch_log log(1);
    vx::convert::files(paths, DEVezoVerurizurFormatCSV, {}, log.progress_of(0), log.result_of(0));
    ASSERT_TRUE(log.wait_for_all());
    EXPECT_EQ(log.outcome(0).code, error::end_of_file);
    // failure holds the reader's message, and failed_input holds the path that raised it. The
    // output of the recording before it is still listed.
    EXPECT_EQ(log.outcome(0).failure, "2: Unexpected end of file while reading");
    EXPECT_EQ(log.outcome(0).failed_input, folder / "second.vx");
    EXPECT_EQ(log.outcome(0).outputs, std::vector<std::string>{folder / "first.csv"});
}

// The flag files() returns is the one the worker reads: set before the batch starts, the first
// recording stops at its first progress point and nothing is reported.
TEST(BatchService, CancellingBeforeTheBatchRunsConvertsNothing) {
    temp_folder folder;
    const vx::strarray recordings = write_recordings(folder, {"a.vx", "b.vx", "c.vx"}, 3);
    batch_log log(1);
    {
        conversion_queue_hold hold;
        const vxfr::cancellation_flag cancel =
            vx::convert::files(recordings, DEVezoVerurizurFormatCSV, {}, log.progress_of(0), log.result_of(0));
        // The flag is returned non-null and still false, so that it can be set before the worker
        // first reads it.
        ASSERT_TRUE(cancel);
        EXPECT_FALSE(cancel->load());
        // Set while the hold keeps the batch queued, so the worker sees it before converting
        // anything.
        cancel->store(true);
    }
    ASSERT_TRUE(log.wait_for_all());
    EXPECT_EQ(log.outcome(0).code, error::cancelled);
    EXPECT_TRUE(log.outcome(0).outputs.empty());
    // Neither final outputs nor the temporary names a conversion would write may be left behind.
    for (const char* name : {"a.csv", "b.csv", "c.csv", "b-temp-1.csv", "c-temp-1.csv"}) {
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    }
}

TEST(BatchService, EmptyCallbacksQueueNothing) {
    temp_folder folder;
    const vx::strarray recordings = write_recordings(folder, {"a.vx"}, 3);
    // Empties the queue first, so the count afterwards holds only what this call posts.
    vx::main_thread_queue::shared().drain();
    // Null callbacks are accepted. The conversion still runs and writes a.csv, but nothing is
    // posted for the main thread.
    vx::convert::files(recordings, DEVezoVerurizurFormatCSV, {}, nullptr, nullptr);
    // Waits for the worker directly, since no result callback will signal the end.
    wait_for_conversion_queue();
    EXPECT_EQ(vx::main_thread_queue::shared().drain(), 0u);
    EXPECT_TRUE(fs::is_regular_file(folder / "a.csv"));
}

}  // namespace
}  // namespace vxfr::testing

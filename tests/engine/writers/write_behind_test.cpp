// The writers' second thread: jobs run one at a time and in order, and a job's failure reaches
// the caller at its next hand-over or at finish(), never lost and never raised twice.

#include "engine/writers/write_behind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vxfr {
namespace {

TEST(WriteBehind, RunsJobsInOrderOneAtATime) {
    std::vector<int> done;  // touched only by the jobs, read after finish()
    std::atomic<int> running{0};
    bool overlapped = false;
    {
        write_behind writes;
        for (int i = 0; i < 200; ++i) {
            writes.run([&, i] {
                overlapped |= running.fetch_add(1) != 0;
                if (i % 7 == 0) std::this_thread::yield();
                done.push_back(i);
                running.fetch_sub(1);
            });
        }
        writes.finish();
        ASSERT_EQ(done.size(), 200u);
        for (int i = 0; i < 200; ++i) EXPECT_EQ(done[i], i);
    }
    EXPECT_FALSE(overlapped);
}

TEST(WriteBehind, AFailureIsRaisedOnceByTheNextCall) {
    write_behind writes;
    int ran = 0;
    // (raised by the next run(), or by finish())
    for (const bool by_run : {true, false}) {
        SCOPED_TRACE(by_run ? "run" : "finish");
        writes.run([] { throw std::runtime_error("disk full"); });
        if (by_run) {
            EXPECT_THROW(writes.run([&] { ++ran; }), std::runtime_error);
        } else {
            EXPECT_THROW(writes.finish(), std::runtime_error);
        }
        // Raised once: the queue goes on.
        EXPECT_NO_THROW(writes.finish());
    }
    // The job handed over together with the failure was refused, not run.
    EXPECT_EQ(ran, 0);
    writes.run([&] { ++ran; });
    writes.finish();
    EXPECT_EQ(ran, 1);
}

TEST(WriteBehind, GivingUpForgetsTheFailure) {
    {
        write_behind writes;
        writes.run([] { throw std::runtime_error("disk full"); });
        writes.drain();
        EXPECT_NO_THROW(writes.finish());
    }
    // Destroyed with a failed job in hand: nothing escapes the destructor.
    write_behind dropped;
    dropped.run([] { throw std::runtime_error("disk full"); });
}

}  // namespace
}  // namespace vxfr

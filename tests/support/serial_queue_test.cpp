/*
 * Tests vx::serial_queue, which runs each job given to async one at a time, in queue order, off
 * the calling thread. overlap_probe records the most jobs it saw running at once, so a most of 1
 * shows that no two jobs overlapped. Each test waits on a promise that a job fulfils, with a 60 s
 * limit, so a stuck queue fails instead of hanging. The tests also cover a job that queues
 * another, destruction while jobs run and wait, and the process-wide conversion_queue.
 */
#include "support/core/serial_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Counts the jobs running at once and remembers the most it ever saw.
struct overlap_probe {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    // Raises most to the new running count. compare_exchange_weak reloads seen whenever it fails,
    // so the loop ends once most is at least now. For example, running going from 0 to 1 moves
    // most from 0 to 1.
    void enter() {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { --running; }
};

TEST(SerialQueue, RunsJobsOneAtATimeInQueueOrder) {
    constexpr int job_count = 300;
    vx::serial_queue queue("test.order");
    overlap_probe probe;
    // The promise is fulfilled after the last push_back, and the test reads the vector only after
    // the future is ready. That orders the worker's writes before the test's reads.
    std::vector<int> order;  // written only by the worker; read after `finished`
    std::promise<void> finished;
    for (int i = 0; i < job_count; ++i) {
        queue.async([&, i] {
            probe.enter();
            // A yield inside the probe widens the window in which a second job could enter.
            std::this_thread::yield();  // give a second worker, if there were one, a chance to overlap
            order.push_back(i);
            probe.leave();
            if (i == job_count - 1) finished.set_value();
        });
    }
    ASSERT_EQ(finished.get_future().wait_for(60s), std::future_status::ready);
    EXPECT_EQ(probe.most.load(), 1);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(job_count));
    for (int i = 0; i < job_count; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(SerialQueue, KeepsEachPostersOrderAcrossThreads) {
    constexpr int posters = 4;
    constexpr int jobs_each = 200;
    vx::serial_queue queue("test.posters");
    overlap_probe probe;
    std::vector<std::pair<int, int>> ran;  // (poster, sequence); worker only
    std::promise<void> finished;
    const std::thread::id test_thread = std::this_thread::get_id();
    std::atomic<bool> ran_on_test_thread{false};

    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p) {
        threads.emplace_back([&, p] {
            for (int s = 0; s < jobs_each; ++s) {
                queue.async([&, p, s] {
                    probe.enter();
                    if (std::this_thread::get_id() == test_thread) ran_on_test_thread = true;
                    ran.emplace_back(p, s);
                    probe.leave();
                    // Jobs from different posters interleave, so no one job is known to be last.
                    // Whichever job brings the count to the total fulfils the promise.
                    if (ran.size() == static_cast<std::size_t>(posters * jobs_each)) finished.set_value();
                });
            }
        });
    }
    // Joining the posters shows only that every job is queued; the promise shows that every job
    // has run.
    for (auto& t : threads) t.join();
    ASSERT_EQ(finished.get_future().wait_for(60s), std::future_status::ready);

    EXPECT_EQ(probe.most.load(), 1);
    EXPECT_FALSE(ran_on_test_thread.load());
    std::vector<int> next(posters, 0);
    for (const auto& [poster, sequence] : ran) {
        EXPECT_EQ(sequence, next[static_cast<std::size_t>(poster)]) << "poster " << poster;
        next[static_cast<std::size_t>(poster)] = sequence + 1;
    }
    // Every poster's next count must reach jobs_each, so no job was lost.
    for (int p = 0; p < posters; ++p) EXPECT_EQ(next[static_cast<std::size_t>(p)], jobs_each);
}

TEST(SerialQueue, JobQueuedByAJobRunsAfterThoseAlreadyWaiting) {
    vx::serial_queue queue("test.nested");
    std::promise<void> open_gate;
    std::shared_future<void> gate = open_gate.get_future().share();
    std::vector<char> order;  // worker only
    std::promise<void> finished;

    // Holds the worker on the gate until a and b are both queued. Otherwise a might run and queue
    // c before b exists, and the order would be a, c, b.
    queue.async([gate] { gate.wait(); });
    queue.async([&] {
        order.push_back('a');
        queue.async([&] {
            order.push_back('c');
            finished.set_value();
        });
    });
    queue.async([&] { order.push_back('b'); });
    open_gate.set_value();

    ASSERT_EQ(finished.get_future().wait_for(60s), std::future_status::ready);
    EXPECT_EQ(order, (std::vector<char>{'a', 'b', 'c'}));
}

TEST(SerialQueue, DestructionFinishesTheRunningJobAndDropsTheWaitingOnes) {
    auto queue = std::make_unique<vx::serial_queue>("test.stop");
    auto token = std::make_shared<int>(0);
    // The weak pointer expires only when the waiting job, whose capture becomes the last owner of
    // the token, is destroyed.
    const std::weak_ptr<int> watch = token;
    std::atomic<bool> running_job_saw_drop{false};
    std::atomic<bool> running_job_finished{false};
    std::atomic<bool> waiting_job_ran{false};
    std::promise<void> started;

    // The running job waits until the destructor has dropped the waiting job (whose capture is
    // the last owner of the token), so the destructor is known to have begun while it runs.
    queue->async([&, watch] {
        started.set_value();
        const auto give_up = std::chrono::steady_clock::now() + 30s;
        while (!watch.expired() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
        // True only if the destructor dropped the waiting job while this job was still running.
        running_job_saw_drop = watch.expired();
        running_job_finished = true;
    });
    queue->async([&, token] { waiting_job_ran = true; });
    // Leaves the waiting job's capture as the token's only owner.
    token.reset();
    // Ensures the first job is running before destruction begins, so only the second job is
    // waiting.
    started.get_future().wait();

    // Destroys the queue. The checks below expect it to return only after the running job finished
    // and the waiting job was dropped unrun.
    queue.reset();

    EXPECT_TRUE(running_job_saw_drop.load());
    EXPECT_TRUE(running_job_finished.load());
    EXPECT_FALSE(waiting_job_ran.load());
}

// conversion_queue must return the same object on every call, carry a non-empty label and run jobs
// on a thread other than the caller's.
TEST(SerialQueue, ConversionQueueIsOneProcessWideWorker) {
    vx::serial_queue& queue = vx::serial_queue::conversion_queue();
    EXPECT_EQ(&queue, &vx::serial_queue::conversion_queue());
    EXPECT_FALSE(queue.label().empty());

    std::promise<std::thread::id> worker;
    queue.async([&] { worker.set_value(std::this_thread::get_id()); });
    auto result = worker.get_future();
    ASSERT_EQ(result.wait_for(60s), std::future_status::ready);
    EXPECT_NE(result.get(), std::this_thread::get_id());
}

}  // namespace

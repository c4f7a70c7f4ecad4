/*
 * Tests vx::main_thread_queue. Any thread may post tasks, but they run only when a thread calls
 * drain, which returns how many tasks it ran. The tests show that tasks run on the draining thread
 * and keep each poster's order. Tasks posted during a drain wait for the next drain, and a task
 * that throws ends the drain while later tasks stay queued. wait_for_task reports whether a task
 * arrived without running it, and shared() returns one instance.
 */
#include "support/core/main_thread_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(MainThreadQueue, DrainsTasksFromSeveralThreadsInPostingOrderOnTheDrainingThread) {
    constexpr int posters = 4;
    constexpr int tasks_each = 250;
    constexpr int total = posters * tasks_each;
    vx::main_thread_queue queue;
    const std::thread::id draining_thread = std::this_thread::get_id();
    // Only the tasks write this vector, and tasks run only inside drain on this thread, so it
    // needs no lock.
    std::vector<std::pair<int, int>> ran;  // (poster, sequence); draining thread only
    int off_thread = 0;

    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p) {
        threads.emplace_back([&, p] {
            for (int s = 0; s < tasks_each; ++s) {
                queue.post([&, p, s] {
                    if (std::this_thread::get_id() != draining_thread) ++off_thread;
                    ran.emplace_back(p, s);
                });
            }
        });
    }
    // Drain while the posters are still at work, as the application's timer does.
    std::size_t drained = 0;
    // Limits the loop, so a lost task fails the test instead of hanging it.
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (ran.size() < static_cast<std::size_t>(total) && std::chrono::steady_clock::now() < give_up) {
        // Blocks for at most 10 ms and returns early on a post. Its result is ignored because
        // drain is called either way.
        queue.wait_for_task(10ms);
        drained += queue.drain();
    }
    for (auto& t : threads) t.join();
    // After the join, no more tasks can be posted, so this drain takes whatever the loop left, for
    // example after a timeout.
    drained += queue.drain();

    EXPECT_EQ(drained, static_cast<std::size_t>(total));
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(total));
    EXPECT_EQ(off_thread, 0);
    // next[p] is the sequence number expected next from poster p. Posters may interleave with each
    // other, but each one's own tasks must run as 0, 1, 2 and so on.
    std::vector<int> next(posters, 0);
    for (const auto& [poster, sequence] : ran) {
        EXPECT_EQ(sequence, next[static_cast<std::size_t>(poster)]) << "poster " << poster;
        next[static_cast<std::size_t>(poster)] = sequence + 1;
    }
}

TEST(MainThreadQueue, KeepsTheOrderOfOnePoster) {
    vx::main_thread_queue queue;
    std::vector<int> ran;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) queue.post([&ran, i] { ran.push_back(i); });
    });
    poster.join();
    EXPECT_EQ(queue.drain(), 100u);
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
}

// A drain runs only the tasks queued when it began. The first drain runs a and b (2), and c,
// posted by a, waits. The second runs c, which posts d. The third runs d, and the fourth finds the
// queue empty and returns 0.
TEST(MainThreadQueue, TasksPostedDuringADrainRunAtTheNextDrain) {
    vx::main_thread_queue queue;
    std::string ran;
    queue.post([&] {
        ran += 'a';
        queue.post([&] {
            ran += 'c';
            queue.post([&] { ran += 'd'; });
        });
    });
    queue.post([&] { ran += 'b'; });

    struct step {
        std::size_t count;
        const char* ran_so_far;
    };
    static constexpr step steps[] = {{2, "ab"}, {1, "abc"}, {1, "abcd"}, {0, "abcd"}};
    for (const auto& s : steps) {
        EXPECT_EQ(queue.drain(), s.count);
        EXPECT_EQ(ran, s.ran_so_far);
    }
}

// The exception leaves drain after a has run, and the throwing task is used up. b and c stay
// queued in order, so after d is posted the next drain runs 3 tasks: b, c, d.
TEST(MainThreadQueue, AThrowingTaskKeepsTheRestQueuedInOrder) {
    vx::main_thread_queue queue;
    std::string ran;
    queue.post([&] { ran += 'a'; });
    queue.post([] { throw std::runtime_error("task failed"); });
    queue.post([&] { ran += 'b'; });
    queue.post([&] { ran += 'c'; });

    EXPECT_THROW(queue.drain(), std::runtime_error);
    EXPECT_EQ(ran, "a");

    queue.post([&] { ran += 'd'; });
    EXPECT_EQ(queue.drain(), 3u);
    EXPECT_EQ(ran, "abcd");
}

TEST(MainThreadQueue, WaitForTaskWakesOnPost) {
    vx::main_thread_queue queue;
    // With nothing posted, the wait times out after 5 ms and reports false.
    EXPECT_FALSE(queue.wait_for_task(5ms));

    std::atomic<bool> ran{false};
    std::thread poster([&] { queue.post([&] { ran = true; }); });
    // 60 s is only a limit; the wait returns true as soon as the other thread posts.
    EXPECT_TRUE(queue.wait_for_task(60s));
    poster.join();
    EXPECT_FALSE(ran.load()) << "waiting must not run the task";
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_TRUE(ran.load());
}

// shared() must return the same object on every call, and a post from another thread must reach
// it.
TEST(MainThreadQueue, SharedQueueIsOneInstance) {
    vx::main_thread_queue& queue = vx::main_thread_queue::shared();
    EXPECT_EQ(&queue, &vx::main_thread_queue::shared());
    bool ran = false;
    std::thread([&] { queue.post([&] { ran = true; }); }).join();
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_TRUE(ran);
}

}  // namespace

#pragma once
// vx::main_thread_queue: calls posted from any thread, run in posting order by the thread that
// drains the queue (the user-interface thread: the desktop application from a timer, vxconvert
// from its wait loop).

#include "support/core/vx_function.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace vx {

class main_thread_queue {
public:
    using task = vx::function<void()>;

    main_thread_queue() = default;
    main_thread_queue(const main_thread_queue&) = delete;
    main_thread_queue& operator=(const main_thread_queue&) = delete;

    // The process's queue. It is never destroyed, so a worker may still post to it while the
    // process exits.
    static main_thread_queue& shared();

    // Any thread. An empty task is ignored.
    void post(task call);

    // Runs, on the calling thread and in posting order, every task waiting when the drain began;
    // tasks posted meanwhile wait for the next drain. Returns how many ran. If a task throws,
    // the tasks after it stay queued, ahead of any posted later, and the exception propagates.
    std::size_t drain();

    // Blocks until a task is waiting or `timeout` has passed; true if a task is waiting.
    bool wait_for_task(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<task> waiting_;  // guarded by mutex_
};

}  // namespace vx

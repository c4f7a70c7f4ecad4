#pragma once
// vx::serial_queue: one worker thread that runs jobs one at a time, in the order they were queued.
//
// Jobs are queued from any thread. A job may queue further jobs on its own queue; they run after
// it. A job must not throw: an exception leaving a job ends the process, as on any other thread.
// Destroying a queue lets the running job finish, drops the jobs still waiting, and joins the
// worker.

#include "support/core/vx_function.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace vx {

class serial_queue {
public:
    using job = vx::function<void()>;

    explicit serial_queue(std::string label);
    ~serial_queue();
    serial_queue(const serial_queue&) = delete;
    serial_queue& operator=(const serial_queue&) = delete;

    // The process's conversion queue, created on first use and kept until the process exits.
    static serial_queue& conversion_queue();

    const std::string& label() const noexcept { return label_; }

    // Queues `work` behind every job queued before it. An empty job is ignored.
    void async(job work);

private:
    void run();

    const std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<job> waiting_;  // guarded by mutex_
    bool stopping_ = false;    // guarded by mutex_
    std::thread worker_;       // last, so that it starts after everything it touches exists
};

}  // namespace vx

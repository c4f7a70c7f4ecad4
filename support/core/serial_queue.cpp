#include "support/core/serial_queue.h"

#include <utility>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace vx {

namespace {

// Debuggers and `top -H` show the label's last component as the thread's name; Linux keeps at
// most 15 bytes of it.
void name_worker_thread(std::thread& thread, const std::string& label) {
#if defined(__linux__)
    const auto dot = label.rfind('.');
    const std::string name = label.substr(dot == std::string::npos ? 0 : dot + 1, 15);
    pthread_setname_np(thread.native_handle(), name.c_str());
#else
    (void)thread;
    (void)label;
#endif
}

}  // namespace

serial_queue::serial_queue(std::string label) : label_(std::move(label)), worker_([this] { run(); }) {
    name_worker_thread(worker_, label_);
}

serial_queue::~serial_queue() {
    std::deque<job> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(waiting_);
    }
    // Released before the wait for the running job and outside the lock: a dropped job's
    // captures may be what the running job waits for, or may queue work when destroyed.
    dropped.clear();
    wake_.notify_one();
    worker_.join();
}

serial_queue& serial_queue::conversion_queue() {
    static serial_queue queue("com.vardeninstruments.vxfileconverter.conversion");
    return queue;
}

void serial_queue::async(job work) {
    if (!work) return;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        waiting_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void serial_queue::run() {
    for (;;) {
        job next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            next = std::move(waiting_.front());
            waiting_.pop_front();
        }
        next();
    }
}

}  // namespace vx

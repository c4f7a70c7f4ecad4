/*
 * Keeps posted tasks in a deque guarded by one mutex. post appends and wakes waiters. drain swaps
 * the whole deque out under the lock and runs the tasks unlocked, so a running task may post
 * without deadlocking.
 */
#include "support/core/main_thread_queue.h"

#include <utility>

namespace vx {

main_thread_queue& main_thread_queue::shared() {
    static auto* const queue = new main_thread_queue;
    return *queue;
}

void main_thread_queue::post(task call) {
    if (!call) return;
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(call));
    }
    posted_.notify_all();
}

std::size_t main_thread_queue::drain() {
    std::deque<task> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(waiting_);
    }
    std::size_t ran = 0;
    try {
        for (; !batch.empty(); batch.pop_front()) {
            // The front is left moved-from, so on a throw the catch below pops that empty shell
            // and not a task still to run.
            const task call = std::move(batch.front());
            call();
            ++ran;
        }
    } catch (...) {
        // The throwing task is done with; the rest keep their place at the head of the queue.
        batch.pop_front();
        std::lock_guard lock(mutex_);
        waiting_.insert(waiting_.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        throw;
    }
    return ran;
}

bool main_thread_queue::wait_for_task(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate makes a spurious wakeup wait again, and returns at once when tasks are already
    // waiting.
    return posted_.wait_for(lock, timeout, [this] { return !waiting_.empty(); });
}

}  // namespace vx

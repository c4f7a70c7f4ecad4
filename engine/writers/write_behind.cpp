/*
 * Runs each job on a serial queue started by the first run(), with at most one job in hand. The
 * job records its exception, clears busy_ and signals, all under mutex_. wait() hands that
 * exception back once; finish() rethrows it and drain() drops it.
 */
#include "engine/writers/write_behind.h"

#include <utility>

namespace vxfr {

write_behind::~write_behind() { drain(); }

void write_behind::run(vx::function<void()> job) {
    // Waiting first means no two jobs overlap, and an earlier failure surfaces before another job
    // starts.
    finish();
    if (!worker_) worker_.emplace("com.vardeninstruments.vxfileconverter.write-behind");
    {
        std::lock_guard lock(mutex_);
        busy_ = true;
    }
    worker_->async([this, job = std::move(job)]() mutable {
        std::exception_ptr failure;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        failure_ = std::move(failure);
        busy_ = false;
        done_.notify_all();
    });
}

std::exception_ptr write_behind::wait() noexcept {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !busy_; });
    // Clearing the failure here means it is raised only once.
    return std::exchange(failure_, nullptr);
}

void write_behind::finish() {
    if (std::exception_ptr failure = wait()) std::rethrow_exception(failure);
}

bool write_behind::busy() {
    std::lock_guard lock(mutex_);
    return busy_;
}

void write_behind::drain() noexcept { (void)wait(); }

}  // namespace vxfr

#pragma once
// Runs a writer's output calls on a second thread, one job at a time and in order, so that the
// system's copying of one block into the file overlaps the decoding of the next. At most one job
// is in hand: run() waits for the one before, so the caller may reuse what that job wrote from.
// A job's failure is raised in the caller, by the next run() or by finish().

#include "support/core/serial_queue.h"
#include "support/core/vx_function.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace vxfr {

class write_behind {
public:
    write_behind() = default;
    // Waits for the job in hand; its failure is dropped.
    ~write_behind();
    write_behind(const write_behind&) = delete;
    write_behind& operator=(const write_behind&) = delete;

    // Waits for the job before (raising its failure), then starts `job`.
    void run(vx::function<void()> job);
    // The double-buffered form of run(): waits for the job before, so that `in_hand`, the buffer it
    // wrote from, is free again; swaps it with `filled`; starts `job`, which writes from `in_hand`.
    template <class Buffer>
    void hand_over(Buffer& filled, Buffer& in_hand, vx::function<void()> job) {
        finish();
        filled.swap(in_hand);
        run(std::move(job));
    }
    // Waits for the job in hand and raises its failure.
    void finish();
    // Whether the job in hand is still running: a caller that shares work with it learns which of
    // the two took longer.
    bool busy();
    // Waits for the job in hand and forgets its failure: for an output that is being given up.
    void drain() noexcept;

private:
    std::exception_ptr wait() noexcept;

    std::mutex mutex_;
    std::condition_variable done_;
    bool busy_ = false;                       // guarded by mutex_
    std::exception_ptr failure_;              // guarded by mutex_
    std::optional<vx::serial_queue> worker_;  // started by the first job; last, so it stops first
};

}  // namespace vxfr

#pragma once
// What the batch tests share: a log of the callbacks as the draining thread sees them, a drain
// loop, and a hold on the conversion queue so that batches can be queued before any runs.

#include "engine/batch/conversion_job.h"

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace vxfr::testing {

struct batch_event {
    enum kind_t { progress, done } kind;
    int batch;
    int index = 0;  // progress only
    std::thread::id thread;
};

struct batch_outcome {
    bool arrived = false;
    vxfr::error code = vxfr::error::none;
    std::vector<std::string> outputs;
    std::string failure;
    std::string failed_input;
};

// Records every callback of the batches it hands callbacks to, in the order they run.
class batch_log {
public:
    explicit batch_log(int batches) : outcomes_(static_cast<std::size_t>(batches)) {}

    vx::function<void(int, double)> progress_of(int batch);
    vx::function<void(vxfr::batch_result)> result_of(int batch);

    const std::vector<batch_event>& events() const { return events_; }
    const batch_outcome& outcome(int batch) const { return outcomes_.at(static_cast<std::size_t>(batch)); }
    std::vector<int> progress_indices(int batch) const;
    // Where the batch's done call is in events(), or -1.
    long done_position(int batch) const;
    // Drains the main-thread queue on this thread until every batch is done; false when that takes
    // unreasonably long (a lost done call), so a fault fails the test instead of hanging it.
    bool wait_for_all();

private:
    std::vector<batch_event> events_;
    std::vector<batch_outcome> outcomes_;
};

// Drains the main-thread queue until `finished` holds; false after a minute.
bool drain_until(const std::function<bool()>& finished);

// Occupies the conversion queue until released (at the latest when destroyed).
class conversion_queue_hold {
public:
    conversion_queue_hold();
    ~conversion_queue_hold();
    conversion_queue_hold(const conversion_queue_hold&) = delete;
    conversion_queue_hold& operator=(const conversion_queue_hold&) = delete;

    void release();

private:
    std::promise<void> released_;
    bool open_ = false;
};

// Blocks until every job queued on the conversion queue so far has finished.
void wait_for_conversion_queue();

}  // namespace vxfr::testing

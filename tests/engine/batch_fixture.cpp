/*
 * Implements the batch test helpers. batch_log hands out callbacks that append to its event list
 * and fill in per-batch outcomes, while drain_until runs queued main-thread tasks on the calling
 * thread until a condition holds. conversion_queue_hold keeps the conversion queue busy with a
 * task that waits on a promise until release.
 */
#include "tests/engine/batch_fixture.h"

#include "support/core/main_thread_queue.h"
#include "support/core/serial_queue.h"

#include <chrono>
#include <memory>
#include <utility>

namespace vxfr::testing {

vx::function<void(int, double)> batch_log::progress_of(int batch) {
    return [this, batch](int index, double) {
        // Records the id of the calling thread, so a test can check which thread delivered each
        // call.
        events_.push_back({batch_event::progress, batch, index, std::this_thread::get_id()});
    };
}

vx::function<void(vxfr::batch_result)> batch_log::result_of(int batch) {
    return [this, batch](vxfr::batch_result result) {
        events_.push_back({batch_event::done, batch, 0, std::this_thread::get_id()});
        // at() throws for a batch number outside the count given to the constructor.
        batch_outcome& outcome = outcomes_.at(static_cast<std::size_t>(batch));
        outcome.arrived = true;
        outcome.code = result.code;
        outcome.outputs.assign(result.outputs.begin(), result.outputs.end());
        outcome.failure = std::move(result.failure);
        outcome.failed_input = result.failed_input.str();
    };
}

std::vector<int> batch_log::progress_indices(int batch) const {
    std::vector<int> indices;
    for (const batch_event& e : events_) {
        if (e.kind == batch_event::progress && e.batch == batch) indices.push_back(e.index);
    }
    return indices;
}

long batch_log::done_position(int batch) const {
    for (std::size_t i = 0; i < events_.size(); ++i) {
        if (events_[i].kind == batch_event::done && events_[i].batch == batch) return static_cast<long>(i);
    }
    return -1;
}

bool batch_log::wait_for_all() {
    return drain_until([this] {
        for (const batch_outcome& outcome : outcomes_) {
            if (!outcome.arrived) return false;
        }
        return true;
    });
}

bool drain_until(const std::function<bool()>& finished) {
    using namespace std::chrono_literals;
    vx::main_thread_queue& queue = vx::main_thread_queue::shared();
    // The deadline is fixed once, so a condition that never holds gives up about a minute after
    // the call, however many tasks run meanwhile.
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (!finished()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        // Waits up to 10 ms for a task, then runs whatever is queued before checking finished
        // again.
        queue.wait_for_task(10ms);
        queue.drain();
    }
    return true;
}

conversion_queue_hold::conversion_queue_hold() : open_(true) {
    // The future is shared and held through a shared_ptr so the copied lambda can wait on it; that
    // task holds the serial queue until released_ is set.
    auto gate = std::make_shared<std::shared_future<void>>(released_.get_future().share());
    vx::serial_queue::conversion_queue().async([gate] { gate->wait(); });
}

conversion_queue_hold::~conversion_queue_hold() { release(); }

void conversion_queue_hold::release() {
    // open_ makes release run once, so an explicit release followed by the destructor sets the
    // promise only once; a second set_value on a std::promise would throw.
    if (!open_) return;
    open_ = false;
    released_.set_value();
}

void wait_for_conversion_queue() {
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> reached = finished->get_future();
    // Because the queue is serial, this task runs only after every task queued before it has
    // finished, and the wait below returns then.
    vx::serial_queue::conversion_queue().async([finished] { finished->set_value(); });
    reached.wait();
}

}  // namespace vxfr::testing

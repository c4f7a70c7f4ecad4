#pragma once
// The progress state a conversion driver shares with its reader: the reader runs the same
// throttled step after every chunk it pulls, the driver after headers, rows and files.

#include "reader/metrics.h"

#include <cstdint>
#include <functional>

namespace vxfr {

// Estimated input bytes done: bytes read, less the share of what is buffered or staged.
double compute_bytes_progress(const vx_metrics& metrics);
// The estimate over the recording's size; 0 when the size is unknown (standard input).
double compute_fractional_progress(const vx_metrics& metrics);

struct driver_progress {
    std::function<bool(double)> progress;
    std::uint64_t next_callback_at = 0;
    std::uint64_t callback_interval = 0;

    // Calls progress once the estimate reaches next_callback_at, then moves the threshold on by
    // one interval. Returns the callback's answer; true when nothing was called.
    bool throttled_step(const vx_metrics& metrics);
    // Calls progress with the current fraction whatever the threshold; true without a callback.
    bool explicit_step(const vx_metrics& metrics) const;

protected:
    ~driver_progress() = default;
};

}  // namespace vxfr

#pragma once
// The progress estimate, and the step a conversion driver shares with its reader: the reader runs
// the driver's throttled step after every chunk it pulls, the driver after headers, rows and files.
// The reader says what it has to say through the driver too, never to the console.

#include "reader/metrics.h"

#include <string>

namespace vxfr {

// Estimated input bytes done: bytes read, less the share of what is buffered or staged.
double compute_bytes_progress(const vx_metrics& metrics);
// The estimate over the recording's size; 0 when the size is unknown (a pipe or FIFO).
double compute_fractional_progress(const vx_metrics& metrics);

struct driver_progress {
    // Calls the progress callback once the estimate reaches the next threshold, then moves the
    // threshold on by one interval. Returns the callback's answer; true when nothing was called.
    virtual bool throttled_step(const vx_metrics& metrics) = 0;
    // A line for the conversion's notes, newline included.
    virtual void remark(const std::string& line) = 0;

protected:
    ~driver_progress() = default;
};

}  // namespace vxfr

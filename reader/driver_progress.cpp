#include "reader/driver_progress.h"

namespace vxfr {

double compute_bytes_progress(const vx_metrics& m) {
    const double share = m.input_share;
    return static_cast<double>(m.bytes_read) -
           (1.0 - share) * (static_cast<double>(m.bytes_pending) * share + static_cast<double>(m.bytes_buffered));
}

double compute_fractional_progress(const vx_metrics& m) {
    // Standard input has no size: report no fraction rather than a division by zero.
    if (m.file_size == 0) return 0.0;
    return compute_bytes_progress(m) / static_cast<double>(m.file_size);
}

bool driver_progress::throttled_step(const vx_metrics& metrics) {
    if (!progress) return true;
    if (compute_bytes_progress(metrics) < static_cast<double>(next_callback_at)) return true;
    next_callback_at += callback_interval;
    return progress(compute_fractional_progress(metrics));
}

bool driver_progress::explicit_step(const vx_metrics& metrics) const {
    if (!progress) return true;
    return progress(compute_fractional_progress(metrics));
}

}  // namespace vxfr

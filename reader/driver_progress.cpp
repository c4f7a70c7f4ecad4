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

}  // namespace vxfr

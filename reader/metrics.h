#pragma once
// Counters shared by the reader, the driver and the writers for limits and progress.

#include <cstdint>

namespace vxfr {

struct vx_metrics {
    std::uint64_t bytes_read = 0;
    std::uint64_t bytes_written = 0;
    std::uint64_t rows_written = 0;
    std::uint64_t bytes_buffered = 0;
    std::uint64_t file_size = 0;
    std::uint64_t record_bytes = 0;
    std::uint64_t row_bytes = 0;
    std::uint64_t bytes_pending = 0;
    double input_share = 0.0;
};

}  // namespace vxfr

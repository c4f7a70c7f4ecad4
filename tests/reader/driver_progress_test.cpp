// The progress estimate: input bytes read, less the share of bytes still buffered in the channel
// queues or staged by a writer, over the recording's size.

#include "reader/driver_progress.h"

#include <gtest/gtest.h>

namespace vxfr {
namespace {

TEST(DriverProgressTest, EstimateAndFraction) {
    struct row {
        const char* name;
        std::uint64_t bytes_read;
        std::uint64_t bytes_buffered;
        std::uint64_t bytes_pending;
        std::uint64_t file_size;
        double input_share;
        double bytes_done;
        double fraction;
    };
    const row rows[] = {
        {"nothing held back", 100, 0, 0, 200, 0.5, 100, 0.5},
        {"buffered input counts at the output's share", 100, 20, 0, 200, 0.5, 90, 0.45},
        {"staged output counts at both shares", 100, 0, 40, 100, 0.25, 92.5, 0.925},
        {"both held back", 1000, 50, 100, 2000, 0.25, 943.75, 0.471875},
        {"no output per record: only input counts", 10, 5, 5, 10, 1.0, 10, 1.0},
        {"whole file read and written", 64, 0, 0, 64, 0.5, 64, 1.0},
        {"standard input has no size", 50, 10, 0, 0, 0.5, 45, 0.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        vx_metrics m{};
        m.bytes_read = r.bytes_read;
        m.bytes_buffered = r.bytes_buffered;
        m.bytes_pending = r.bytes_pending;
        m.file_size = r.file_size;
        m.input_share = r.input_share;
        EXPECT_DOUBLE_EQ(compute_bytes_progress(m), r.bytes_done);
        EXPECT_DOUBLE_EQ(compute_fractional_progress(m), r.fraction);
    }
}

}  // namespace
}  // namespace vxfr

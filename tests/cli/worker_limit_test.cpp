#include "cli/worker_limit.h"

#include <gtest/gtest.h>

#include <string>

namespace vxconvert {
namespace {

constexpr std::uint64_t mib = std::uint64_t{1} << 20;

TEST(WorkerLimit, LowersTheCountToWhatFilesAndMemoryCarry) {
    struct row {
        std::size_t wanted;
        process_room room;
        DEVezoVerurizurFormat format;
        std::size_t workers;
        const char* because;  // empty when nothing was lowered
    };
    // clang-format off
    const row rows[] = {
        {1024, {1024, std::nullopt}, DEVezoVerurizurFormatHDF5, 120,
         "the open-file limit is 1024, 8 files per recording"},
        {1024, {1048576, std::nullopt}, DEVezoVerurizurFormatHDF5, 1024, ""},
        {120, {1024, std::nullopt}, DEVezoVerurizurFormatHDF5, 120, ""},
        {121, {1024, std::nullopt}, DEVezoVerurizurFormatHDF5, 120,
         "the open-file limit is 1024, 8 files per recording"},
        // 4 GB: 3 GB for workers, 12 MB each for a format that gathers rows, 2 MB for CSV.
        {1024, {1048576, 4096 * mib}, DEVezoVerurizurFormatNumPy, 256,
         "4096 MB of memory available, about 12 MB per recording"},
        {1024, {1048576, 4096 * mib}, DEVezoVerurizurFormatCSV, 1024, ""},
        {2048, {1048576, 4096 * mib}, DEVezoVerurizurFormatCSV, 1536,
         "4096 MB of memory available, about 2 MB per recording"},
        // The tighter of the two says why.
        {1024, {1024, 1024 * mib}, DEVezoVerurizurFormatMATLAB, 64,
         "1024 MB of memory available, about 12 MB per recording"},
        {1024, {1024, 16384 * mib}, DEVezoVerurizurFormatMATLAB, 120,
         "the open-file limit is 1024, 8 files per recording"},
        // One worker whatever the room: it fails on its own if it must.
        {4, {20, 1 * mib}, DEVezoVerurizurFormatHDF5, 1, "the open-file limit is 20, 8 files per recording"},
        {1, {20, 1 * mib}, DEVezoVerurizurFormatHDF5, 1, ""},
    };
    // clang-format on
    for (const row& r : rows) {
        const worker_count fit = fit_workers(r.wanted, r.room, r.format);
        EXPECT_EQ(fit.workers, r.workers) << r.wanted << " " << r.room.open_files;
        EXPECT_EQ(fit.lowered_because, r.because) << r.wanted << " " << r.room.open_files;
    }
}

}  // namespace
}  // namespace vxconvert

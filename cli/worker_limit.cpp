#include "cli/worker_limit.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <sys/resource.h>

namespace vxconvert {

namespace {

// The input, the output, the lock kept on it, its companion and temporary files, with a margin.
constexpr std::uint64_t files_per_worker = 8;
// Standard streams, the progress bar's terminal, the library's own files.
constexpr std::uint64_t files_kept_back = 64;

// A format outside the table converts nothing; it is counted as the most a format takes.
std::uint64_t memory_per_worker(DEVezoVerurizurFormat format) {
    constexpr std::uint64_t most = std::uint64_t{12} << 20;
    const vxfr::output_format* row = vxfr::find_format(format);
    return row != nullptr ? row->memory_per_worker : most;
}

// The memory is shared with everything else the machine runs: workers take at most 3/4 of it.
std::uint64_t memory_for_workers(std::uint64_t available) { return available / 4 * 3; }

std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

}  // namespace

void raise_open_file_limit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) return;
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

process_room current_room() {
    process_room room;
    rlimit files{};
    room.open_files = getrlimit(RLIMIT_NOFILE, &files) == 0 ? files.rlim_cur : RLIM_INFINITY;
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kib = 0;
        if (fields >> key >> kib && key == "MemAvailable:") room.memory_bytes = kib * 1024;
    }
    return room;
}

worker_count fit_workers(std::size_t wanted, const process_room& room, DEVezoVerurizurFormat format) {
    worker_count fit{wanted, {}};
    const std::uint64_t by_files =
        room.open_files > files_kept_back ? (room.open_files - files_kept_back) / files_per_worker : 0;
    if (by_files < fit.workers) {
        fit.workers = static_cast<std::size_t>(by_files);
        fit.lowered_because = "the open-file limit is " + std::to_string(room.open_files) + ", " +
                              std::to_string(files_per_worker) + " files per recording";
    }
    if (room.memory_bytes) {
        const std::uint64_t per_worker = memory_per_worker(format);
        const std::uint64_t by_memory = memory_for_workers(*room.memory_bytes) / per_worker;
        if (by_memory < fit.workers) {
            fit.workers = static_cast<std::size_t>(by_memory);
            fit.lowered_because = megabytes(*room.memory_bytes) + " of memory available, about " +
                                  megabytes(per_worker) + " per recording";
        }
    }
    fit.workers = std::max<std::size_t>(fit.workers, 1);
    if (fit.workers == wanted) fit.lowered_because.clear();
    return fit;
}

}  // namespace vxconvert

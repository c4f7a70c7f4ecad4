#pragma once
// How many recordings may convert at once. Each worker holds files open and memory; a count the
// process's open-file limit or the machine's memory cannot carry fails recordings that a smaller
// count converts, so -j is lowered to what fits.

#include "engine/writers/output_format.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vxconvert {

// Raises the soft limit on open files to the hard limit, as far as the system lets it.
void raise_open_file_limit();

// What the process has room for: the open-file limit, and the memory still available (nothing
// when it cannot be told).
struct process_room {
    std::uint64_t open_files = 0;
    std::optional<std::uint64_t> memory_bytes;
};

// The room the process has now.
process_room current_room();

struct worker_count {
    std::size_t workers = 0;
    std::string lowered_because;  // empty when `wanted` fits
};

// At most `wanted` workers converting to `format` that `room` carries, at least one.
worker_count fit_workers(std::size_t wanted, const process_room& room, DEVezoVerurizurFormat format);

}  // namespace vxconvert

#pragma once
// Chunks left in the input file: when records are paired across channels, a channel that runs
// faster than the others would hold every chunk that arrives before the slower channels catch
// up, so a recording whose channels run at different rates would need memory in proportion to
// its size. From a seekable input such a channel keeps only where its later chunks lie, and
// reads them when it gets to decode them.

#include "metrics.h"
#include "parsed.h"

#include <cstdint>
#include <cstdio>

namespace vxfr {

// Whether the payload of a chunk of this channel that arrives now stays in the file: once the
// channel holds plenty of records, and always while older chunks of it are still there, so that
// its bytes stay in order.
bool should_defer(const Parsed& state);

// Leaves the payload of `length` bytes at the input's current position in the file when the
// channel can wait for it and the file holds all of it, and moves past it; the bytes count as
// read. False when the caller must read the payload now: a payload cut short by the end of the
// file ends the data where it starts, as when it is read. The caller counts the bytes as
// buffered either way.
bool leave_in_file(Parsed& state, std::FILE* input, std::uint32_t length, vx_metrics& metrics);
// The same for a payload at `offset` that the input has already moved past. A payload as long as
// the last one left, as far after it as that one was after its own predecessor, joins its run.
void defer_payload_at(Parsed& state, std::uint64_t offset, std::uint32_t length);

// Reads the oldest payload left in the file into the channel's queue, with those after it that a
// small read of the file also holds, and returns to where the input was. A payload cut short by
// the end of the file raises code 2; the whole ones before it are kept.
void load_deferred(Parsed& state, std::FILE* input);

}  // namespace vxfr

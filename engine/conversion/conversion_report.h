#pragma once
// What one conversion did: its files, its rows and how its data ended. Returned beside the files
// so that a conversion that left data out never reads as one that converted it all.

#include "reader/data_end.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vxfr {

struct conversion_report {
    std::vector<std::string> files;           // final names, in order
    std::uint64_t rows = 0;                   // over all files
    std::uint64_t input_bytes = 0;            // of the recording, consumed
    std::optional<std::uint64_t> input_size;  // when the input can tell it
    data_end end;
    // When no row was written, why, as a clause: "the recording holds no rows", "the time range
    // 100:200 holds none of the recording's rows (t = 0 to 2.99 s)", ...; empty when rows were.
    std::string no_rows;
};

// Whether the outputs hold less than a user would take them to: the data ended early without
// being asked to, or no row was written. Every front end warns of these, and only of these.
bool calls_for_warning(const conversion_report& report);

// The warning as a clause, empty when there is none: "the file ends inside a chunk at byte 5640
// of 5656; 240 rows written", "no rows written: the slice 400: selects none of the recording's
// 300 rows".
std::string warning_text(const conversion_report& report);

}  // namespace vxfr

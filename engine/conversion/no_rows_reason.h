#pragma once
// Why a conversion wrote no row: the recording held none, the time range lies outside its rows,
// or the slice selects none of them. One sentence for every front end, so that an empty output
// is never taken for a converted one.

#include "engine/conversion/row_slice.h"
#include "engine/conversion/time_range.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vxfr {

class Reader;

// The reason as a clause, for a conversion of `reader`'s recording that was asked for the rows of
// `asked` (record numbers, as the driver counts them) and, when given, those in `range`, read the
// data to its end and wrote none. `last_record` is the highest record number the data gave, 0 when
// it gave none.
std::string why_no_rows(const Reader& reader, const slice& asked, const std::optional<time_range>& range,
                        std::uint64_t last_record);

}  // namespace vxfr

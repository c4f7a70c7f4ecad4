#pragma once
// Writing a subset of a recording's output columns.

#include "reader/reader.h"

#include <cstddef>
#include <vector>

namespace vxfr {

// Keeps the reader's output columns at `positions` (from 0, in that order; a column may come
// twice) and renames the names line of its header text after them. Every writer takes its
// columns from the outputs and its names from the header text, so the CSV header, the NumPy
// fields, the MATLAB legend and the HDF5 members all follow. The rows stay as the whole output
// specification makes them. Empty positions keep every column. A position past the columns
// raises code 10.
void select_columns(Reader& reader, const std::vector<std::size_t>& positions);

}  // namespace vxfr

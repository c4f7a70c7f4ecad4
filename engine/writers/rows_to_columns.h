#pragma once
// Turns rows of doubles, one after the other, into columns: the layout of a MATLAB matrix, which
// stores its values column by column while the rows arrive one at a time.

#include <cstddef>

namespace vxfr {

// Copies `count` rows of `columns` values into the columns starting at `first_column`, column j at
// first_column + j * column_stride.
void copy_into_columns(const double* __restrict rows, std::size_t count, std::size_t columns,
                       double* __restrict first_column, std::size_t column_stride);

}  // namespace vxfr

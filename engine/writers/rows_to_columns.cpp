#include "engine/writers/rows_to_columns.h"

#include <algorithm>

namespace vxfr {

// Rows a tile at a time, so that the rows being read stay in the first-level cache while each
// column takes its values from them; four values per turn of the loop, which the stride between
// them keeps the compiler from doing itself.
void copy_into_columns(const double* __restrict rows, std::size_t count, std::size_t columns,
                       double* __restrict first_column, std::size_t column_stride) {
    constexpr std::size_t tile_rows = 64;
    for (std::size_t tile = 0; tile < count; tile += tile_rows) {
        const std::size_t tile_end = std::min(count, tile + tile_rows);
        for (std::size_t j = 0; j < columns; ++j) {
            double* const column = first_column + j * column_stride;
            const double* const values = rows + j;
            std::size_t r = tile;
            for (; r + 4 <= tile_end; r += 4) {
                column[r] = values[r * columns];
                column[r + 1] = values[(r + 1) * columns];
                column[r + 2] = values[(r + 2) * columns];
                column[r + 3] = values[(r + 3) * columns];
            }
            for (; r < tile_end; ++r) column[r] = values[r * columns];
        }
    }
}

}  // namespace vxfr

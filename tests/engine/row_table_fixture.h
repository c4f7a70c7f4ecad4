#pragma once
// Recordings whose rows are known doubles, for the binary writers: one channel of 64-bit float
// fields, one output column per field.

#include "tools/vxgen/vxgen.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vxfr::testing {

struct row_table {
    std::string comment;
    std::size_t columns = 1;
    std::uint64_t rows = 0;
};

// The value of row `row` (from 0) in `column`: distinct everywhere, with a full 53-bit mantissa,
// so that any narrowing or misplaced value shows.
double table_value(std::uint64_t row, std::size_t column);

vxgen::recording table_recording(const row_table& table);

// One output file a split conversion should leave: its name and which rows of the table it holds.
struct expected_file {
    std::string name;
    std::uint64_t first_row;
    std::uint64_t rows;
};

// Rows first_row .. first_row + rows - 1, row after row.
std::vector<double> table_rows(const row_table& table, std::uint64_t first_row, std::uint64_t rows);

}  // namespace vxfr::testing

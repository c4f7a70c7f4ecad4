/*
 * Builds recordings whose one channel holds `columns` 64-bit float fields per record, each printed
 * as its own output column, and computes the doubles expected in them. table_recording fills its
 * payload from table_rows, which calls table_value for every cell, so a test that calls table_rows
 * with the same table gets exactly the values the recording carries, in the same order.
 */
#include "tests/engine/row_table_fixture.h"

namespace vxfr::testing {

double table_value(std::uint64_t row, std::size_t column) {
    // Row 0, column 0 gives 1/3, which has no exact binary form; row 2, column 1 gives 3/3 - 1e6 =
    // -999999.
    return static_cast<double>(row + 1) / 3.0 - static_cast<double>(column) * 1e6;
}

vxgen::recording table_recording(const row_table& table) {
    vxgen::recording r;
    r.version = '3';
    r.time_step = 0.001;
    r.comment = table.comment;
    r.record_spec = "<f64";
    std::string processing;  // one operation list per field, none of them changing the value
    for (std::size_t j = 0; j < table.columns; ++j) {
        // Separators go before every field but the first: with 2 columns, record_spec becomes
        // "<f64:f64", processing ":" (two empty operation lists) and output_spec
        // "{ch0[0]},{ch0[1]}".
        if (j > 0) {
            r.record_spec += ":f64";
            processing += ":";
            r.output_spec += ",";
        }
        r.output_spec += "{ch0[" + std::to_string(j) + "]}";
    }
    r.channels = {vxgen::channel{0, 0.0, processing, {}}};
    std::string payload;
    // Rows 0 .. rows - 1 row after row, matching the field order of each record.
    for (double value : table_rows(table, 0, table.rows)) payload += vxgen::f64(value);
    r.chunks = vxgen::split_into_chunks(0, payload, 4096);
    return r;
}

std::vector<double> table_rows(const row_table& table, std::uint64_t first_row, std::uint64_t rows) {
    std::vector<double> values;
    values.reserve(rows * table.columns);
    for (std::uint64_t row = first_row; row < first_row + rows; ++row) {
        for (std::size_t j = 0; j < table.columns; ++j) values.push_back(table_value(row, j));
    }
    return values;
}

}  // namespace vxfr::testing

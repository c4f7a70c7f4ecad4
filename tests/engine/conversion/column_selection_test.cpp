/*
 * Checks that select_columns narrows a reader's output columns to the positions given, in that
 * order and with repeats allowed, and renames the names line of the header comment to match. It
 * also checks that a position past the last column is refused with error code 10. Each case opens
 * a new reader over the same three-column recording, because select_columns changes the reader it
 * is given.
 */
#include "engine/conversion/column_selection.h"

#include "support/core/error.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vxfr::testing {
namespace {

// A reader with the stream and counters it reads through.
struct opened {
    // Members start in declaration order, so `input` and `metrics` exist before `reader` is built
    // from the stream and the counters; moving `reader` above them would hand it an unopened
    // stream.
    explicit opened(const vxgen::recording& recording)
        : input(input_of(recording)), reader(Reader::from(input.get(), &metrics, nullptr)) {}

    vx::owned_file input;
    vx_metrics metrics{};
    std::unique_ptr<Reader> reader;
};

vxgen::recording three_columns() {
    numbered_sample sample;
    // The second comment line has three fields, one per output column, so it is the names line
    // that select_columns rewrites.
    sample.comment = "% Bench 4\r\n% n, value, again\r\n";
    // Three columns: the record number, then the same channel value in two formats, so a selection
    // shows which column came from where.
    sample.output_spec = "{n:04.0f},{ch0[0]:06.1f},{ch0[0]:.2f}";
    return make_recording(sample);
}

std::vector<std::string> formats_of(const Reader& reader) {
    std::vector<std::string> formats;
    for (const Replacement& column : reader.outputs) formats.push_back(column.format);
    return formats;
}

TEST(ColumnSelection, KeepsTheChosenColumnsInOrderAndNamesThem) {
    struct row {
        std::vector<std::size_t> positions;
        std::vector<std::string> formats;
        std::string comment;
        std::vector<double> first_row;  // record 1 of the sample: n = 1, value 10
    };
    // An empty position list keeps every column as it was, {2, 0} reorders the columns, and {1, 1}
    // repeats one column with its name repeated in the header.
    const row rows[] = {
        {{}, {"%04.0f", "%06.1f", "%.2f"}, "% Bench 4\r\n% n, value, again\r\n", {1, 10, 10}},
        {{2, 0}, {"%.2f", "%04.0f"}, "% Bench 4\r\n% again, n\r\n", {10, 1}},
        {{1, 1}, {"%06.1f", "%06.1f"}, "% Bench 4\r\n% value, value\r\n", {10, 10}},
    };
    for (const row& r : rows) {
        opened recording(three_columns());
        Reader* const reader = recording.reader.get();
        select_columns(*reader, r.positions);
        EXPECT_EQ(formats_of(*reader), r.formats);
        EXPECT_EQ(reader->header.comment, r.comment);
        // The values are read through each column's `value` pointer, so a record has to be
        // returned before they hold record 1's numbers.
        ASSERT_NE(reader->return_record(), nullptr);
        std::vector<double> first_row;
        for (const Replacement& column : reader->outputs) first_row.push_back(*column.value);
        EXPECT_EQ(first_row, r.first_row);
    }
}

TEST(ColumnSelection, APositionPastTheColumnsIsCode10) {
    opened recording(three_columns());
    try {
        // Positions count from 0, so 3 is one past the last of the three columns, while the
        // message counts from 1 and names column 4.
        select_columns(*recording.reader, {0, 3});
        ADD_FAILURE() << "selected a column that is not there";
    } catch (const exception& e) {
        EXPECT_EQ(e.error_code(), error::bad_output_spec);
        EXPECT_STREQ(e.what(), "10: No column 4 in the output specification");
    }
}

}  // namespace
}  // namespace vxfr::testing

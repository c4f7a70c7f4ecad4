#pragma once
// Writes a recording as comma-separated text.
//
// Options and their values:
//   output_name       empty: the rows go to standard output, no limit applies
//   file_size_limit   bytes per file counting the header text, separators and line ends; 0 = none
//   row_count_limit   rows per file, 0 = none
//   max_output_files  files per recording, 0 = none
//   csv               the dialect; default: the recording's header text, ", ", "\r\n", a point
//   time_format       iso: the time columns t and T as ISO 8601 date-times in UTC, with as many
//                     decimals as their formats ask for; default seconds
//
// Every file starts with the header the dialect asks for, so each part of a split recording
// reads on its own. Values are printed with the column formats of the output specification,
// separated by ", "; rows end with "\r\n" unless the dialect says otherwise.
//
// Rows are gathered in blocks, formatted partly on the write-behind thread and partly on the
// converting thread, and written in order while the next block is decoded. A column that shows a
// raw field of up to 16 bits through fixed operations is written from a table of its values'
// texts, made once the column has taken as many values as the table holds, so that a short
// recording never pays for it.

#include "engine/text/value_format.h"
#include "engine/writers/csv/row_text.h"
#include "engine/writers/csv/value_text_table.h"
#include "engine/writers/stdio_writer.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vxfr {

class vx_to_csv_impl : public vx_to_something_s_stdfile {
public:
    vx_to_csv_impl() = default;
    ~vx_to_csv_impl() override;

protected:
    void write_header() override;
    void write_rows(const double* rows, std::size_t count) override;
    void write_footer() override;
    // Rows that may wait are decoded straight into the block they wait in.
    std::span<double> rows_space() override;

private:
    // Values one column may take, and the table made of their texts once the column has taken
    // as many values; columns with the same format and values share it.
    struct text_source {
        std::string format;
        std::vector<double> values;
        std::unique_ptr<value_text_table> table;
    };

    void plan_columns();
    // How many more rows may wait to be formatted: only as many as, at their longest, cannot bring
    // the file to its size limit with the rows already waiting, so that the limit ends it after the
    // same row.
    std::uint64_t deferrable_rows() const;
    // Hands the first part of the gathered rows to the write-behind thread and formats the rest.
    void hand_over();
    // Waits for the rows handed over, writes what was formatted ahead and counts their bytes as
    // written.
    void settle();
    // Writes text formatted ahead, after the text formatted into text_ before it.
    void write_ahead(row_text& ahead);
    void make_tables();
    // Formats `count` rows into `text`; returns the bytes formatted.
    std::uint64_t format_rows(const double* rows, std::size_t count, row_text& text) const;
    struct iso_column {
        int decimals = -1;   // -1: not a time column, printed as a number
        double shift = 0.0;  // seconds added to make the value a time since 1970
    };

    std::vector<value_format> formats_;            // one per output column
    std::vector<iso_column> iso_;                  // one per output column when time_format is iso, else none
    std::vector<const value_text_table*> tables_;  // one per output column, null: the formatter
    std::vector<std::size_t> sources_of_;          // one per output column: index into sources_, or none
    std::vector<text_source> sources_;
    std::uint64_t most_row_bytes_ = 0;
    std::uint64_t rows_taken_ = 0;  // by this writer, in every file

    std::vector<double> gathered_;  // rows waiting for the next hand-over
    std::vector<double> in_hand_;   // rows being formatted, shared by the two threads
    std::size_t gathered_rows_ = 0;
    std::size_t block_rows_ = 0;
    std::uint64_t uncounted_rows_ = 0;  // gathered or handed over, their bytes not yet counted
    std::uint64_t handed_bytes_ = 0;    // formatted by the write-behind thread, read after settle()
    row_text text_{&file};              // the write-behind thread's, written to the file as it fills
    row_text ahead_{nullptr};           // this thread's part, kept for the next job
    row_text ahead_in_hand_{nullptr};   // the part before, which the job in hand writes
    std::uint64_t ahead_bytes_ = 0;
    std::size_t first_share_ = 32;  // of 64: how much of a block the write-behind thread formats
};

conversion_entry vx_to_csv;

}  // namespace vxfr

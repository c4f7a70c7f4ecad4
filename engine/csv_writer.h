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

#include "engine/conversion_driver.h"
#include "engine/value_format.h"

#include <memory>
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

private:
    void write_row(const double* row);
    void put(std::string_view text);
    void write_block();
    void write_text();

    struct iso_column {
        int decimals = -1;   // -1: not a time column, printed as a number
        double shift = 0.0;  // seconds added to make the value a time since 1970
    };

    std::vector<value_format> formats_;  // one per output column
    std::vector<iso_column> iso_;        // one per output column when time_format is iso, else none
    std::unique_ptr<char[]> text_;       // formatted rows not yet written
    std::size_t used_ = 0;
    std::string general_;  // a value the fast path does not take
};

conversion_entry convert_to_csv;

}  // namespace vxfr

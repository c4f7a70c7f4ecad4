#pragma once
// Writes a recording as comma-separated text.
//
// Options and their values:
//   output_name       empty: the rows go to standard output, no limit applies
//   file_size_limit   bytes per file counting the header text, separators and line ends; 0 = none
//   row_count_limit   rows per file, 0 = none
//   max_output_files  files per recording, 0 = none
//
// Every file starts with the recording's own header text, so each part of a split recording
// reads on its own. Values are printed with the column formats of the output specification,
// separated by ", "; rows end with "\r\n".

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

    std::vector<value_format> formats_;  // one per output column
    std::unique_ptr<char[]> text_;       // formatted rows not yet written
    std::size_t used_ = 0;
    std::string general_;  // a value the fast path does not take
};

conversion_entry convert_to_csv;

}  // namespace vxfr

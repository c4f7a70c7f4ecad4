#pragma once
// Writes a recording as a NumPy .npy file: a one-dimensional array of records, one per row, with
// one little-endian double per output column, the fields named after the columns.
//
// Options and their values:
//   file_size_limit   bytes per file counting the header block and 8 bytes per value; 0 = none
//   row_count_limit   rows per file, 0 = none
//   max_output_files  files per recording, 0 = none
//   time_format       iso: the text beside the output ends with "# start: " and the recording's
//                     start as ISO 8601 in UTC
//
// The row count is known only at the end, so the header block is reserved as spaces ending in a
// line feed and filled in when the file is finished. The recording's header text goes, as "# "
// comment lines, into a text file beside the output; an existing one is never overwritten.

#include "engine/writers/gathered_rows.h"
#include "engine/writers/stdio_writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vxfr {

class vx_to_npy_s : public vx_to_something_s_stdfile {
public:
    vx_to_npy_s() = default;
    ~vx_to_npy_s() override;

protected:
    void open_file() override;
    void write_header() override;
    void write_rows(const double* rows, std::size_t count) override;
    void write_footer() override;
    std::optional<row_bytes> fixed_row_bytes() const override;
    std::span<double> rows_space() override;

private:
    // Builds the header parts, and writes the companion text file unless it exists.
    std::array<std::string, 2> npy_header() const;
    void write_block();

    // The whole header block: magic, version, length field, dictionary, spaces, line feed.
    std::uint64_t header_size = 0;
    // The dictionary text before the row count and after it.
    std::array<std::string, 2> header_parts;
    std::uint8_t major_version_ = 1;
    gathered_rows rows_;
};

conversion_entry vx_to_npy;

}  // namespace vxfr

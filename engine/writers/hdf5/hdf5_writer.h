#pragma once
// Writes a recording as an HDF5 file holding one extendable, chunked dataset "tarn": one compound
// element per row with a 64-bit float member per output column, named after the columns, and the
// string attributes "comment", "timestamp" and "version".
//
// Options and their values:
//   file_size_limit   8 bytes per value written, not the size of the HDF5 file; 0 = none
//   row_count_limit   rows per file, 0 = none
//   max_output_files  files per recording, 0 = none
//   hdf5_compression  deflate level 0 to 9 with the shuffle filter, on the same chunks; 0 = no
//                     filters, the plain layout
//   time_format       iso: one more attribute, "start", the recording's start as ISO 8601 in UTC
//
// Every library call is checked: a failure raises code 3 "HDF5: <call> failed", so a broken file is
// never reported. A file without rows holds an empty dataset.

#include "engine/conversion/conversion_driver.h"
#include "engine/writers/gathered_rows.h"
#include "engine/writers/hdf5/h5_handle.h"
#include "engine/writers/write_behind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vxfr {

class vx_to_hdf5_impl : public vx_to_something_s {
public:
    vx_to_hdf5_impl() = default;

protected:
    void open_file() override;
    void write_header() override;
    void write_rows(const double* rows, std::size_t count) override;
    std::optional<row_bytes> fixed_row_bytes() const override;
    std::span<double> rows_space() override;
    void write_footer() override;
    void close_file() override;
    void abandon_file() noexcept override;

private:
    // The column names as UTF-8, which HDF5 readers take member names to be.
    std::vector<std::string> member_names() const;
    void write_attrs(std::int64_t space) const;
    // Writes the rows chunk after chunk, as one write each.
    void write_chunks(const double* values, std::uint64_t rows, std::uint64_t first_row) const;
    // Hands the full rows_in_hand to the second thread.
    void hand_over();
    void write_buffer(const double* values, std::uint64_t rows, std::uint64_t first_row) const;

    detail::h5_handle file_id;
    detail::h5_handle dataset_id;
    detail::h5_handle dcpl_id;
    detail::h5_handle memory_type;
    detail::h5_handle file_type;
    std::uint64_t rows_stored = 0;
    std::uint64_t columns_in_file = 0;
    // The rows not yet written, row after row.
    gathered_rows rows_in_hand;
    // Every library call while the writer is busy with a file goes through here, or follows
    // writes.finish(): the library must never run on two threads at once.
    write_behind writes;
};

conversion_entry convert_to_hdf5;

}  // namespace vxfr

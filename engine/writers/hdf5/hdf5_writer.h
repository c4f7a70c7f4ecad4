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

#include "engine/writers/hdf5/h5_block_writer.h"
#include "engine/writers/hdf5/h5_handle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vxfr {

class vx_to_hdf5_impl : public h5_block_writer {
public:
    vx_to_hdf5_impl() = default;

protected:
    void open_file() override;
    void write_header() override;
    void write_block(const double* rows, std::size_t count, std::uint64_t first_row) override;
    void close_objects(std::uint64_t rows) override;
    void release_objects() noexcept override;

private:
    // The column names as UTF-8, which HDF5 readers take member names to be.
    std::vector<std::string> member_names() const;
    void write_attrs(std::int64_t space) const;

    detail::h5_handle dataset_id;
    detail::h5_handle memory_type;
    detail::h5_handle file_type;
};

conversion_entry vx_to_hdf5;

}  // namespace vxfr

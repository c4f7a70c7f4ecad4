#pragma once
// Writes a recording as a MAT-file of version 7.3: an HDF5 file behind a 512-byte MATLAB header,
// holding the same 1 x 1 structure "tarn" as a Level 5 file (fields "comment", "data", "legend",
// "version" and "timestamp"), in the layout MATLAB, Octave, matio and hdf5storage read.
//
// Options and their values:
//   file_size_limit   8 bytes per value written, not the size of the file; 0 = none
//   row_count_limit   rows per file, 0 = none
//   max_output_files  files per recording, 0 = none
//   hdf5_compression  deflate level 0 to 9 with the shuffle filter on the chunks of "data"; 0 = no
//                     filters
//
// "data" (rows x columns) is stored as MATLAB stores a matrix, column after column, which HDF5
// sees as a columns x rows dataset. It grows by a block of rows at a time, each block turned into
// columns and written on a second thread, so memory stays flat and a file has no size limit.

#include "engine/writers/hdf5/h5_block_writer.h"
#include "engine/writers/hdf5/h5_handle.h"
#include "support/core/large_block.h"

#include <cstdint>

namespace vxfr {

class vx_to_mat73_s : public h5_block_writer {
public:
    vx_to_mat73_s() = default;

protected:
    void open_file() override;
    void write_header() override;
    // Appends `count` rows to "data" as columns.
    void write_block(const double* rows, std::size_t count, std::uint64_t first_row) override;
    void close_objects(std::uint64_t rows) override;
    void release_objects() noexcept override;

private:
    void write_legend();
    void create_data(std::uint64_t chunk_rows);

    detail::h5_handle struct_id;
    detail::h5_handle data_id;      // none before the first rows
    std::uint64_t chunk_rows_ = 0;  // of "data", once made
    // A block turned into columns, the second thread's own.
    vx::large_block<double> columns_;
    std::size_t allocated_values_ = 0;
};

conversion_entry vx_to_mat73;

}  // namespace vxfr

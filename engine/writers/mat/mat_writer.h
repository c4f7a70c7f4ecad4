#pragma once
// Writes a recording as a Level 5 MAT-file (uncompressed) holding one 1 x 1 structure "tarn" with
// the fields "comment", "data", "legend", "version" and "timestamp".
//
// Options and their values:
//   file_size_limit   bytes of staged data per file; 0 and anything above 1610612736 become
//                     1610612736, so every element size fits its 32-bit count
//   row_count_limit   rows per file, 0 = none
//   max_output_files  files per recording, 0 = none
//   mat_version       level5 here; v7_3 hands the recording to vx_to_mat73
//
// A MAT matrix is stored column by column while rows arrive one at a time. Where the driver
// foresees how many rows the file takes, each column is written straight to its place in the
// output. Otherwise, or once the rows turn out other than foreseen, rows are staged in an
// anonymous temporary file, block after block and column after column inside each block, and the
// columns are gathered from the blocks into the output when the file is finished.

#include "engine/writers/mat/mat_layout.h"
#include "engine/writers/stdio_writer.h"
#include "support/core/large_block.h"
#include "support/core/owned_file.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace vxfr {

inline constexpr std::uint64_t mat_file_size_limit = 1610612736;

class vx_to_mat_s : public vx_to_something_s_stdfile {
public:
    vx_to_mat_s() = default;

protected:
    // The staged blocks of the current output file, as raw doubles. One file for all columns: a
    // file per column would hold a stdio buffer and a descriptor per column, which thousands of
    // columns turn into tens of megabytes, seconds of file creation and the descriptor limit.
    vx::owned_file staging_file;

    // Placed columns are read back when the rows turn out other than foreseen.
    const char* output_mode() const override { return "w+b"; }
    void write_header() override;
    void write_rows(const double* rows, std::size_t count) override;
    std::optional<row_bytes> fixed_row_bytes() const override;
    // Elements still open are patched by their scopes as a failure leaves.
    void write_footer() override;
    void abandon_file() noexcept override;

private:
    struct open_elements;

    void open_staging_file();
    // Hands the rows gathered so far to the second thread, which writes each column to its place in
    // the output or appends it to the staging file.
    void hand_over_block();
    // For rows that turn out other than foreseen: the rows placed so far move to the staging file.
    void stage_placed_rows();
    std::uint64_t placed_offset(std::size_t column, std::uint64_t row) const;
    // Rows given to the second thread, to be placed or staged.
    std::uint64_t rows_handed() const { return rows_in_file_ - rows_in_block_; }
    // Writes from the start of the file up to the first value of "data"; returns the bytes written.
    std::uint64_t write_leading_fields(open_elements& open, std::uint64_t rows);
    void write_legend_field();
    void copy_columns();
    // `size` bytes of a column's staged values, from byte `at` of the column on.
    void read_staged(std::uint64_t column, std::uint64_t at, std::size_t size, unsigned char* into) const;
    // Hands the first `bytes` of block_ to the second thread to be written to the output.
    void write_gathered(std::size_t bytes);

    // Rows not yet handed over, column after column: block_rows_ slots per column. Every staged
    // block but the last of a file holds block_rows_ rows.
    vx::large_block<double> block_;
    vx::large_block<double> handed_block_;  // the block before, while the second thread writes it
    std::size_t allocated_values_ = 0;      // of each
    std::size_t block_rows_ = 0;
    std::size_t block_values_ = 0;  // block_rows_ slots for each column
    std::size_t rows_in_block_ = 0;
    std::uint64_t rows_in_file_ = 0;  // taken so far
    // Rows per column that the output's "data" is laid out for; 0 while rows go to the staging file.
    std::uint64_t placed_rows_ = 0;
    // Where the values of "data" start in the output, once its leading fields have been written
    // to find that out; 0 before.
    std::uint64_t data_offset_ = 0;
};

// The MAT-file of the version the limits ask for.
conversion_entry vx_to_mat;

}  // namespace vxfr

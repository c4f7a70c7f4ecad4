#include "engine/writers/mat/mat_writer.h"

#include "engine/conversion/header_text.h"
#include "engine/writers/mat/mat73_writer.h"
#include "engine/writers/mat/mat_elements.h"
#include "engine/writers/rows_to_columns.h"
#include "support/core/error.h"
#include "support/core/exact_io.h"
#include "support/core/file_position.h"
#include "support/core/string_view_helpers.h"
#include "support/core/version.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vxfr {

namespace {

// Rows are gathered in blocks of this size, each handed to the second thread whole: a wake-up of
// that thread per block, and one write per column of the block. Written in smaller pieces, the
// placed columns took longer.
constexpr std::size_t block_bytes = std::size_t{4} << 20;
// Columns are placed only in pieces of at least this size: with thousands of columns a block holds
// a few rows, and a write for each few values of each column would cost far more than staging them.
constexpr std::size_t smallest_placed_piece = 4096;
// Progress through the copy moves in the same steps whatever the block size: each column in
// segments of the rows that 1 MiB of whole rows holds, each segment in pieces of copy_block_bytes.
constexpr std::size_t progress_segment_bytes = std::size_t{1} << 20;
// The progress estimate moves by at most a quarter of the bytes copied ((1 - s) * s <= 1/4 of
// every pending byte), so a throttled call after each block of this size still meets every
// threshold of the batch's 262144-byte interval.
constexpr std::size_t copy_block_bytes = std::size_t{256} << 10;

constexpr std::uint32_t field_name_length = 16;

}  // namespace

// The elements around the values of "data", open while those are written.
struct vx_to_mat_s::open_elements {
    std::optional<mat_element_scope> variable;
    std::optional<mat_element_scope> data;
    std::optional<mat_element_scope> values;
};

void vx_to_mat_s::write_header() {
    const std::size_t columns = column_count();
    block_rows_ = std::max<std::size_t>(1, block_bytes / (sizeof(double) * std::max<std::size_t>(1, columns)));
    block_values_ = block_rows_ * columns;
    // Only slots already filled are ever written out, so the blocks are not cleared: a small
    // recording touches only the pages it fills.
    if (block_values_ != allocated_values_) {
        block_ = vx::make_large_block<double>(block_values_);
        handed_block_ = vx::make_large_block<double>(block_values_);
        allocated_values_ = block_values_;
    }
    rows_in_block_ = 0;
    rows_in_file_ = 0;
    placed_rows_ = 0;
    data_offset_ = 0;
    staging_file.reset();

    // Staging passes every value through the system three times (staged, read back, written);
    // placing it writes it once.
    struct stat output {};
    const std::optional<std::uint64_t> rows = rows_foreseen();
    if (rows && *rows != 0 && block_rows_ * sizeof(double) >= smallest_placed_piece &&
        fstat(fileno(file), &output) == 0 && S_ISREG(output.st_mode)) {
        open_elements open;
        write_leading_fields(open, *rows);
        data_offset_ = vx_ftell(file);
        placed_rows_ = *rows;
        // Closed here, not left to the scopes, so that a failing write is not passed over.
        open.values->close();
        open.data->close();
        open.variable->close();
        return;
    }
    open_staging_file();
}

void vx_to_mat_s::open_staging_file() {
    staging_file.reset(std::tmpfile());
    if (staging_file == nullptr) throw platform_exception(error::temporary_file);
}

void vx_to_mat_s::write_rows(const double* rows, std::size_t count) {
    if (placed_rows_ != 0 && count > placed_rows_ - rows_in_file_) stage_placed_rows();
    const std::size_t columns = column_count();
    // Staged bytes count against the file size limit although none has reached the output yet.
    count_pending(sizeof(double) * columns * count);
    while (count > 0) {
        const std::size_t taken = std::min(count, block_rows_ - rows_in_block_);
        double* const block = block_.get() + rows_in_block_;
        copy_into_columns(rows, taken, columns, block, block_rows_);
        rows += taken * columns;
        count -= taken;
        rows_in_block_ += taken;
        rows_in_file_ += taken;
        if (rows_in_block_ == block_rows_) hand_over_block();
    }
}

std::optional<vx_to_something_s::row_bytes> vx_to_mat_s::fixed_row_bytes() const {
    return row_bytes{0, sizeof(double) * column_count()};
}

void vx_to_mat_s::abandon_file() noexcept {
    // The output first: that waits for the staging writes in hand.
    vx_to_something_s_stdfile::abandon_file();
    staging_file.reset();
}

std::uint64_t vx_to_mat_s::placed_offset(std::size_t column, std::uint64_t row) const {
    return data_offset_ + (column * placed_rows_ + row) * sizeof(double);
}

void vx_to_mat_s::hand_over_block() {
    const std::uint64_t first_row = rows_handed();
    const int output = placed_rows_ != 0 ? fileno(file) : -1;
    writes.hand_over(block_, handed_block_, [this, rows = rows_in_block_, first_row, output] {
        for (std::size_t i = 0; i < column_count(); ++i) {
            const double* column = handed_block_.get() + i * block_rows_;
            if (output >= 0) {
                write_exact_at(output, column, rows * sizeof(double), placed_offset(i, first_row));
            } else {
                write_exact(column, sizeof(double), rows, staging_file.get());
            }
        }
    });
    rows_in_block_ = 0;
}

void vx_to_mat_s::stage_placed_rows() {
    writes.finish();
    open_staging_file();
    const int output = fileno(file);
    const std::uint64_t handed = rows_handed();
    for (std::uint64_t first_row = 0; first_row < handed; first_row += block_rows_) {
        const std::uint64_t rows = std::min<std::uint64_t>(block_rows_, handed - first_row);
        for (std::size_t i = 0; i < column_count(); ++i) {
            read_exact_at(output, handed_block_.get(), rows * sizeof(double), placed_offset(i, first_row));
            write_exact(handed_block_.get(), sizeof(double), rows, staging_file.get());
        }
    }
    placed_rows_ = 0;
    // Values placed further out would stay behind the end of the file the footer writes.
    if (std::fflush(file) != 0 || ftruncate(output, static_cast<off_t>(data_offset_)) != 0) throw_write_failure();
}

void vx_to_mat_s::write_footer() {
    if (placed_rows_ != 0 && rows_in_file_ != placed_rows_) stage_placed_rows();
    hand_over_block();
    writes.finish();
    const std::string timestamp = get_header_timestamp();

    if (data_offset_ != 0) vx_fseek(file, 0, SEEK_SET);
    open_elements open;
    count_written(write_leading_fields(open, rows_in_file_));
    copy_columns();
    count_written(open.values->close());
    count_written(open.data->close());
    write_legend_field();
    count_written(mat_matrix_write_utf8(file, vx_version_string()));
    count_written(mat_matrix_write_utf8(file, timestamp));
    count_written(open.variable->close());
}

std::uint64_t vx_to_mat_s::write_leading_fields(open_elements& open, std::uint64_t rows) {
    const std::string& comment = header_text();
    std::uint64_t written = 0;
    mat_header_write(file, mat_header_new(comment));
    written += mat_header_size;

    open.variable.emplace(file, mat_type_matrix);
    written += mat_array_write_flags(file, mat_class_struct);
    written += mat_array_write_dims2(file, 1, 1);
    written += mat_array_write_name(file, "tarn");
    written += mat_array_write(file, mat_type_int32, sizeof field_name_length, &field_name_length);
    std::array<char, tarn_field_names.size() * field_name_length> names{};
    for (std::size_t i = 0; i < tarn_field_names.size(); ++i) {
        std::copy(tarn_field_names[i].begin(), tarn_field_names[i].end(), names.begin() + i * field_name_length);
    }
    written += mat_array_write(file, mat_type_int8, names.size(), names.data());
    written += mat_matrix_write_utf8(file, comment);

    open.data.emplace(file, mat_type_matrix);
    written += mat_array_write_flags(file, mat_class_double);
    written +=
        mat_array_write_dims2(file, static_cast<std::uint32_t>(rows), static_cast<std::uint32_t>(column_count()));
    written += mat_array_write_name(file, {});
    open.values.emplace(file, mat_type_double);
    return written;
}

// Each column is read piece by piece from its staged blocks into one buffer, which the second
// thread writes out while the next fills: a write per buffer instead of one per piece. Placed
// columns are in the output already: the counters and progress move as for a copy, and the file
// moves past them.
void vx_to_mat_s::copy_columns() {
    const bool staged = placed_rows_ == 0;
    // The staged bytes are read past the stream: none may wait in its buffer.
    if (staged && std::fflush(staging_file.get()) != 0) throw_write_failure();
    const std::uint64_t columns = column_count();
    const std::uint64_t segment_rows =
        std::max<std::uint64_t>(1, progress_segment_bytes / (sizeof(double) * std::max<std::uint64_t>(1, columns)));
    const std::size_t capacity = allocated_values_ * sizeof(double);
    std::size_t gathered = 0;
    for (std::uint64_t column = 0; column < columns; ++column) {
        for (std::uint64_t first_row = 0; first_row < rows_in_file_; first_row += segment_rows) {
            const std::uint64_t rows = std::min<std::uint64_t>(segment_rows, rows_in_file_ - first_row);
            std::uint64_t at = first_row * sizeof(double);  // in the column
            for (std::uint64_t left = rows * sizeof(double); left > 0;) {
                const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, copy_block_bytes));
                if (staged) {
                    if (capacity - gathered < size) {
                        write_gathered(gathered);
                        gathered = 0;
                    }
                    read_staged(column, at, size, reinterpret_cast<unsigned char*>(block_.get()) + gathered);
                    gathered += size;
                }
                at += size;
                left -= size;
                pending_written(size);
                // Cancellation is honoured by the driver once the file is closed.
                invoke_callback_throttled();
            }
        }
    }
    if (!staged) {
        vx_fseek(file, static_cast<std::int64_t>(rows_in_file_ * columns * sizeof(double)), SEEK_CUR);
        return;
    }
    write_gathered(gathered);
    writes.finish();
    staging_file.reset();
}

// Every staged block but the last holds block_rows_ rows of each column, column after column.
void vx_to_mat_s::read_staged(std::uint64_t column, std::uint64_t at, std::size_t size, unsigned char* into) const {
    const int staging = fileno(staging_file.get());
    const std::uint64_t column_bytes_per_block = std::uint64_t{block_rows_} * sizeof(double);
    while (size > 0) {
        const std::uint64_t block = at / column_bytes_per_block;
        const std::uint64_t within = at % column_bytes_per_block;
        const std::uint64_t rows = std::min<std::uint64_t>(block_rows_, rows_in_file_ - block * block_rows_);
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, rows * sizeof(double) - within));
        const std::uint64_t offset = block * block_values_ * sizeof(double) + column * rows * sizeof(double) + within;
        read_exact_at(staging, into, piece, offset);
        into += piece;
        at += piece;
        size -= piece;
    }
}

void vx_to_mat_s::write_gathered(std::size_t bytes) {
    writes.hand_over(block_, handed_block_, [this, bytes] { write_exact(handed_block_.get(), 1, bytes, file); });
}

void vx_to_mat_s::write_legend_field() {
    const std::size_t columns = column_count();
    mat_element_scope legend(file, mat_type_matrix);
    count_written(mat_array_write_flags(file, mat_class_cell));
    count_written(mat_array_write_dims2(file, 1, static_cast<std::uint32_t>(columns)));
    count_written(mat_array_write_name(file, {}));
    for (const std::string& name : legend_names(header_text(), columns)) {
        count_written(mat_matrix_write_utf8(file, name));
    }
    count_written(legend.close());
}

conversion_report vx_to_mat(std::FILE* input, conversion_settings settings) {
    if (settings.mat_version == vxfr::mat_version::v7_3) return vx_to_mat73(input, std::move(settings));
    std::uint64_t& file_size_limit = settings.limits.file_size_limit;
    if (file_size_limit == 0) {
        file_size_limit = mat_file_size_limit;
    } else if (file_size_limit > mat_file_size_limit) {
        file_size_limit = mat_file_size_limit;
        if (settings.notes) {
            settings.notes(note_kind::remark,
                           "Option --mat applies --file-size-limit=" + std::to_string(file_size_limit) + "\n");
        }
    }
    return run_writer<vx_to_mat_s>(input, std::move(settings));
}

}  // namespace vxfr

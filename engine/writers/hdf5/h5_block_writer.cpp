#include "engine/writers/hdf5/h5_block_writer.h"

#include "engine/writers/hdf5/h5_serial.h"

#include <hdf5.h>

#include <cerrno>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace vxfr {

static_assert(std::is_same_v<hsize_t, unsigned long long>, "dimensions are kept as 64-bit unsigned integers");

using detail::h5_check;
using detail::h5_owned;

void h5_block_writer::create_file(std::uint64_t user_block) {
    const output_claim& claim = begin_output_file();
    const detail::h5_serial held;
    errno = 0;
    file_ = detail::h5_create_claimed(current_file_name(), claim, user_block);
}

void h5_block_writer::start_blocks(std::size_t block_rows) {
    block_rows_ = block_rows;
    rows_stored_ = 0;
    rows_in_hand_.reset(column_count(), block_rows);
}

void h5_block_writer::write_rows(const double* rows, std::size_t count) {
    // The size limit counts the values, not the bytes the library puts in the file.
    count_written(sizeof(double) * column_count() * count);
    rows_in_hand_.append(rows, count, [this] { hand_over(); });
}

std::span<double> h5_block_writer::rows_space() { return rows_in_hand_.free_space(); }

std::optional<vx_to_something_s::row_bytes> h5_block_writer::fixed_row_bytes() const {
    return row_bytes{sizeof(double) * column_count(), 0};
}

void h5_block_writer::hand_over() {
    rows_in_hand_.hand_over(writes_, [this, first_row = rows_stored_](const double* values, std::size_t rows) {
        const detail::h5_serial held;
        // The library keeps this setting per thread; see detail::h5_create_claimed().
        h5_check(H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr), "H5Eset_auto2");
        write_block(values, rows, first_row);
    });
    rows_stored_ += block_rows_;
}

detail::h5_handle h5_block_writer::chunked_creation(std::initializer_list<hsize_t> chunk) const {
    detail::h5_handle creation = h5_owned(H5Pcreate(H5P_DATASET_CREATE), "H5Pcreate", H5Pclose, "H5Pclose");
    h5_check(H5Pset_chunk(creation.get(), static_cast<int>(chunk.size()), chunk.begin()), "H5Pset_chunk");
    if (settings().hdf5_compression != 0) {
        // Shuffle before deflate: with the bytes of the doubles grouped by significance, the
        // sign, exponent and high mantissa bytes of neighbouring rows repeat and compress well.
        h5_check(H5Pset_shuffle(creation.get()), "H5Pset_shuffle");
        h5_check(H5Pset_deflate(creation.get(), settings().hdf5_compression), "H5Pset_deflate");
    }
    return creation;
}

void h5_block_writer::write_extended(hid_t dataset, hid_t memory_type, std::span<const hsize_t> extent,
                                     std::span<const hsize_t> start, std::span<const hsize_t> size,
                                     const double* values, bool whole_chunks) const {
    errno = 0;
    h5_check(H5Dset_extent(dataset, extent.data()), "H5Dset_extent");
    if (whole_chunks && settings().hdf5_compression == 0) {
        const std::size_t element_bytes = H5Tget_size(memory_type);
        if (element_bytes == 0) detail::h5_fail("H5Tget_size");
        const hsize_t chunks = size.size() == 2 ? size[0] : 1;
        const std::size_t chunk_values = element_bytes / sizeof(double) * size.back();
        std::vector<hsize_t> chunk_start(start.begin(), start.end());
        for (hsize_t chunk = 0; chunk < chunks; ++chunk, ++chunk_start[0]) {
            h5_check(H5Dwrite_chunk(dataset, H5P_DEFAULT, 0, chunk_start.data(), chunk_values * sizeof(double),
                                    values + chunk * chunk_values),
                     "H5Dwrite_chunk");
        }
        return;
    }
    detail::h5_handle file_space = h5_owned(H5Dget_space(dataset), "H5Dget_space", H5Sclose, "H5Sclose");
    h5_check(H5Sselect_hyperslab(file_space.get(), H5S_SELECT_SET, start.data(), nullptr, size.data(), nullptr),
             "H5Sselect_hyperslab");
    detail::h5_handle memory_space = h5_owned(H5Screate_simple(static_cast<int>(size.size()), size.data(), nullptr),
                                              "H5Screate_simple", H5Sclose, "H5Sclose");
    h5_check(H5Dwrite(dataset, memory_type, memory_space.get(), file_space.get(), H5P_DEFAULT, values), "H5Dwrite");
    memory_space.close();
    file_space.close();
}

void h5_block_writer::close_file() {
    writes_.finish();
    const detail::h5_serial held;
    write_block(rows_in_hand_.data(), rows_in_hand_.rows(), rows_stored_);
    errno = 0;
    close_objects(rows_stored_ + rows_in_hand_.rows());
    // Everything reaches the disk before the close, so that a failing write is met while the file
    // can still be given up; the close itself then only rewrites the superblock in place.
    h5_check(H5Fflush(file_.get(), H5F_SCOPE_LOCAL), "H5Fflush");
    file_.close();
    rows_stored_ = 0;
}

void h5_block_writer::abandon_file() noexcept {
    writes_.drain();
    const detail::h5_serial held;
    // Before anything is closed: closing a dataset writes its cached chunks too.
    if (file_.get() >= 0) detail::h5_divert_writes(file_.get());
    // The writer's objects before the file, as close_file() closes them.
    release_objects();
    file_.reset();
    rows_stored_ = 0;
}

}  // namespace vxfr

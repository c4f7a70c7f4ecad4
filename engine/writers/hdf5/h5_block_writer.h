#pragma once
// What the writers of HDF5-based files share: a claimed output file, rows gathered in blocks that
// a second thread writes into one extendable, chunked dataset, and the checked flush and close of
// the file, or its abandonment. A writer adds its own objects and says how a block is laid out.
//
// Every library call while a file is open goes through the second thread's jobs or follows
// writes_.finish(), under detail::h5_serial: the library must never run on two threads at once.

#include "engine/conversion/conversion_driver.h"
#include "engine/writers/gathered_rows.h"
#include "engine/writers/hdf5/h5_handle.h"
#include "engine/writers/write_behind.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

namespace vxfr {

class h5_block_writer : public vx_to_something_s {
protected:
    h5_block_writer() = default;

    void write_rows(const double* rows, std::size_t count) final;
    std::optional<row_bytes> fixed_row_bytes() const final;
    std::span<double> rows_space() final;
    void write_footer() final {}
    void close_file() final;
    void abandon_file() noexcept final;

    // Creates the claimed output file, with `user_block` bytes before the library's own.
    void create_file(std::uint64_t user_block = 0);
    const detail::h5_handle& file() const { return file_; }
    // Starts a file's rows, handed to the second thread `block_rows` at a time.
    void start_blocks(std::size_t block_rows);

    // Writes `count` rows that follow the `first_row` rows stored before; on the second thread, or
    // in close_file() for the rows left, which may be none. The lock is held.
    virtual void write_block(const double* rows, std::size_t count, std::uint64_t first_row) = 0;
    // After the last block of a file of `rows` rows: completes and closes the writer's objects,
    // checked. The lock is held and the file is flushed after.
    virtual void close_objects(std::uint64_t rows) = 0;
    // Releases the writer's objects without checking, for a file that is being given up.
    virtual void release_objects() noexcept = 0;

    // Dimensions appear as unsigned long long, the type hsize_t names, as identifiers appear as
    // std::int64_t. The creation properties of a dataset stored in chunks of `chunk`, filtered as
    // the settings ask.
    detail::h5_handle chunked_creation(std::initializer_list<unsigned long long> chunk) const;
    // Extends `dataset` to `extent`, then writes the values from `start` over `size` (one or two
    // dimensions, as many as `extent`). Where `whole_chunks` says the selection is whole chunks,
    // one deep in the first of two dimensions, and the dataset is unfiltered, each chunk is stored
    // as it lies in `values`: the library's own write would copy it into a chunk buffer first.
    void write_extended(std::int64_t dataset, std::int64_t memory_type, std::span<const unsigned long long> extent,
                        std::span<const unsigned long long> start, std::span<const unsigned long long> size,
                        const double* values, bool whole_chunks) const;

private:
    // Hands the full rows_in_hand_ to the second thread.
    void hand_over();

    detail::h5_handle file_;
    std::size_t block_rows_ = 0;
    std::uint64_t rows_stored_ = 0;
    // The rows not yet written, row after row.
    gathered_rows rows_in_hand_;
    write_behind writes_;
};

}  // namespace vxfr

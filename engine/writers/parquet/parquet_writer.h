#pragma once
// Writes a recording as an Apache Parquet file: one REQUIRED DOUBLE column per output column,
// named as the .npy fields are, PLAIN encoded, one data page per column chunk. The recording's
// header text, its acquisition time stamp, its time base and the converter's version go into the
// footer's key-value metadata ("comment", "timestamp", "time_step", "start_time", "time_offset",
// "version").
//
// Options and their values:
//   file_size_limit      bytes per file counting the leading magic, 8 bytes per value and the
//                        page headers of each row group: what a row group adds at most, since a
//                        chunk is never stored larger than its values. The footer comes on top.
//                        The same rows go to each file whatever the compression. 0 = none
//   row_count_limit      rows per file, 0 = none
//   max_output_files     files per recording, 0 = none
//   parquet_compression  zstd (default) or none; a column chunk that zstd does not shrink is
//                        stored uncompressed, which its codec says
//   time_format          iso: one more key, "start", the recording's start as ISO 8601 in UTC
//
// Rows are gathered into row groups of at most group_bytes of values, which the second thread
// turns into columns, compresses and writes while the next group fills: memory stays flat. A third
// thread compresses columns of the group beside it; each column is compressed alone, so which
// thread takes it changes no byte.
//
// Column chunk statistics: null_count 0, nan_count, and min_value and max_value over the values
// that are not NaN, with the column order TYPE_ORDER; a zero minimum is written as -0.0 and a zero
// maximum as +0.0, and a chunk of NaNs only has no minimum and maximum. The deprecated min and max
// fields are left out: every reader that knows the column order reads the new ones.

#include "engine/writers/gathered_rows.h"
#include "engine/writers/stdio_writer.h"
#include "engine/writers/write_behind.h"
#include "support/core/large_block.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vxfr {

namespace parquet {

// Values a row group holds at most, in bytes.
inline constexpr std::size_t group_bytes = std::size_t{8} << 20;
// The longest data page header: each of its four 32-bit numbers in five bytes.
inline constexpr std::size_t page_header_bound = 29;

// What the footer says of one column chunk.
struct chunk {
    std::uint64_t page_offset = 0;
    std::uint64_t stored_bytes = 0;  // the page header and the values as stored
    std::uint64_t value_bytes = 0;   // the page header and the values uncompressed
    bool compressed = false;
    std::uint64_t nan_count = 0;
    double min = 0;  // meaningful unless every value is NaN
    double max = 0;
};

struct row_group {
    std::uint64_t rows = 0;
    std::vector<chunk> chunks;
};

// The page header of a PLAIN data page of `values` doubles stored in `stored_bytes`.
std::string data_page_header(std::uint32_t values, std::uint32_t stored_bytes);

// The footer's FileMetaData, without the length and magic that follow it.
struct file_description {
    std::vector<std::string> names;
    std::vector<row_group> groups;
    std::vector<std::pair<std::string, std::string>> metadata;
    std::string created_by;
};
std::string file_metadata(const file_description& file);

}  // namespace parquet

class vx_to_parquet_s : public vx_to_something_s_stdfile {
public:
    vx_to_parquet_s();
    ~vx_to_parquet_s() override;

protected:
    void write_header() override;
    void write_rows(const double* rows, std::size_t count) override;
    void write_footer() override;
    std::optional<row_bytes> fixed_row_bytes() const override;
    std::span<double> rows_space() override;

private:
    struct compressor;

    void hand_over();
    // On the second thread: the group's columns, one page each, and their description.
    void write_group(const double* rows, std::size_t count);
    // Takes the group's columns not yet taken, one at a time, until none is left: their
    // statistics and their bytes as stored.
    void encode_columns(compressor* packer, std::size_t count, parquet::row_group& group);
    void write_chunk(std::size_t column, std::size_t count, parquet::chunk& chunk);
    std::uint64_t group_overhead() const;

    parquet::file_description file_;
    gathered_rows rows_;
    // Used by the second thread, and by the helper while the second thread writes a group.
    std::vector<double> columns_;   // the group column by column
    vx::large_block<char> packed_;  // each column's compressed bytes, packed_room_ apart
    std::size_t packed_room_ = 0;
    std::size_t packed_allocated_ = 0;
    std::vector<std::size_t> packed_bytes_;  // 0: the column is stored uncompressed
    std::atomic<std::size_t> next_column_ = 0;
    std::unique_ptr<compressor> compressor_;         // the second thread's
    std::unique_ptr<compressor> helper_compressor_;  // the helper's
    write_behind helper_;
    std::uint64_t position_ = 0;  // bytes in the file
};

conversion_entry vx_to_parquet;

}  // namespace vxfr

#pragma once
// The conversion driver: pulls rows from a reader, applies the slice and the output limits,
// splits and names the output files, and hands each row to a format writer.

#include "engine/output_files.h"
#include "reader/driver_progress.h"
#include "reader/metrics.h"
#include "reader/reader.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vxfr {

struct slice {
    std::uint64_t start = 0;
    std::uint64_t stop = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t step = 1;
};

using progress_callback = std::function<bool(double)>;

// What a writer starts with beyond the entry functions' parameters: its console_notes, the
// positions of the columns it writes (empty: all) and, for HDF5, the deflate level. The entry
// functions take no switch for these, so a caller sets them on its own thread while its entry
// functions run.
inline thread_local bool console_notes_by_default = true;
inline thread_local std::vector<std::size_t> columns_by_default;
inline thread_local unsigned hdf5_compression_by_default = 0;

class vx_to_something_s : public driver_progress {
public:
    virtual ~vx_to_something_s();
    vx_to_something_s(const vx_to_something_s&) = delete;
    vx_to_something_s& operator=(const vx_to_something_s&) = delete;

    // Converts the whole recording; returns the final names of the files written. When an
    // exception leaves, the open output is released and every file keeps its temporary name.
    std::vector<std::string> execute();

    std::string generate_filename(bool temporary) const;
    std::vector<std::string> get_column_names() const;
    std::string get_header_timestamp() const;
    bool invoke_callback_throttled();
    bool invoke_callback_explicit() const;
    double compute_bytes_progress() const;
    double compute_fractional_progress() const;

    std::FILE* input = nullptr;
    std::string output_name;
    // progress, next_callback_at and callback_interval come from driver_progress.
    vxfr::slice slice;
    std::uint64_t file_size_limit = 0;
    std::uint64_t row_count_limit = 0;
    std::uint64_t max_output_files = 1000;
    std::unique_ptr<Reader> reader;
    ValueTable* const* last_record = nullptr;
    vx_metrics metrics{};
    std::vector<std::string> output_files;
    // The "    ...reached ..." and "Done." lines: standard output, or standard error when the rows
    // themselves go to standard output. Off for callers that want a quiet run.
    bool console_notes = console_notes_by_default;
    // Positions from 0 of the output columns written, in order (select_columns); empty = all.
    std::vector<std::size_t> column_positions = columns_by_default;

protected:
    vx_to_something_s() = default;

    virtual void open_file() = 0;
    virtual void write_header() = 0;
    virtual void write_row() = 0;
    virtual void write_footer() = 0;
    virtual void close_file() = 0;
    // Releases an output left open by a failure, without reporting anything: the file keeps its
    // temporary name and no descriptor outlives the run.
    virtual void abandon_file() noexcept {}

private:
    void convert_all();
    void rename_outputs();
    void note(const std::string& line) const;
};

// Writers that write through one stdio stream.
class vx_to_something_s_stdfile : public vx_to_something_s {
public:
    ~vx_to_something_s_stdfile() override;

    std::FILE* file = nullptr;

protected:
    void open_file() override;
    // Flushes and closes; a failing flush (full disk) raises code 3 "Unknown error writing file".
    void close_file() override;
    void abandon_file() noexcept override;

private:
    std::unique_ptr<char[]> stream_buffer_;
};

// Entry functions, one per format: each builds its writer, runs execute() and returns the final
// names of the files written. The batch service keeps them as entry_function pointers.
using entry_function = std::vector<std::string>(std::FILE* input, std::string output_name,
                                                progress_callback progress, std::uint64_t callback_interval,
                                                vxfr::slice slice, std::uint64_t file_size_limit,
                                                std::uint64_t row_count_limit, std::uint64_t max_output_files);
entry_function vx_to_csv;
entry_function vx_to_npy;
entry_function vx_to_mat;
entry_function vx_to_hdf5;

// The body every entry function shares: a Writer on the stack, the arguments copied into the
// fields of the same names, one execute().
template <class Writer>
std::vector<std::string> run_writer(std::FILE* input, std::string output_name, progress_callback progress,
                                    std::uint64_t callback_interval, vxfr::slice slice,
                                    std::uint64_t file_size_limit, std::uint64_t row_count_limit,
                                    std::uint64_t max_output_files) {
    Writer writer;
    writer.input = input;
    writer.output_name = std::move(output_name);
    writer.progress = std::move(progress);
    writer.callback_interval = callback_interval;
    writer.slice = slice;
    writer.file_size_limit = file_size_limit;
    writer.row_count_limit = row_count_limit;
    writer.max_output_files = max_output_files;
    return writer.execute();
}

}  // namespace vxfr

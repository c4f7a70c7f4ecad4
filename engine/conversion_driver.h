#pragma once
// The conversion driver: pulls rows from a reader, applies the slice and the output limits,
// splits and names the output files, and hands each row to a format writer.

#include "reader/driver_progress.h"
#include "reader/metrics.h"
#include "reader/reader.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vxfr {

struct slice {
    std::uint64_t start = 0;
    std::uint64_t stop = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t step = 1;
};

using progress_callback = std::function<bool(double)>;

class vx_to_something_s : public driver_progress {
public:
    virtual ~vx_to_something_s();
    vx_to_something_s(const vx_to_something_s&) = delete;
    vx_to_something_s& operator=(const vx_to_something_s&) = delete;

    // Converts the whole recording; returns the final names of the files written.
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

protected:
    vx_to_something_s() = default;

    virtual void open_file() = 0;
    virtual void write_header() = 0;
    virtual void write_row() = 0;
    virtual void write_footer() = 0;
    virtual void close_file() = 0;
};

// Writers that write through one stdio stream.
class vx_to_something_s_stdfile : public vx_to_something_s {
public:
    ~vx_to_something_s_stdfile() override;

    std::FILE* file = nullptr;

protected:
    void open_file() override;
    void close_file() override;
};

std::string numbered_filename(std::string_view path, std::uint64_t number, int width, bool temporary);
std::FILE* vx_fopen(const std::string& path, const char* mode);
std::uint64_t vx_ftell(std::FILE* stream);
int vx_fseek(std::FILE* stream, std::int64_t offset, int origin);
int vx_rename(const std::string& from, const std::string& to);
int vx_remove(const std::string& path);
std::string vx_change_extension(std::string_view path, std::string_view extension);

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

}  // namespace vxfr

#include "engine/csv_writer.h"

#include "reader/error.h"

#include <cstdio>
#include <string>

namespace vxfr {

namespace {

[[noreturn]] void throw_print_failure() { throw platform_exception(error::platform, "fprintf error"); }

}  // namespace

vx_to_csv_impl::~vx_to_csv_impl() = default;

void vx_to_csv_impl::write_header() {
    // "%s": the text carries its own line ends, and a NUL byte in it ends the copy.
    const int printed = std::fprintf(file, "%s", reader->header.comment.c_str());
    if (printed < 0) throw_print_failure();
    metrics.bytes_written += static_cast<std::uint64_t>(printed);

    if (formats_.empty())
        for (const Replacement& column : reader->outputs) formats_.emplace_back(column.format);
}

void vx_to_csv_impl::write_row() {
    // The row is built in one reused buffer and written with one call.
    row_.clear();
    const std::vector<Replacement>& columns = reader->outputs;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!formats_[i].append(row_, *columns[i].value)) throw_print_failure();
        row_.append(i + 1 < columns.size() ? ", " : "\r\n");
    }
    if (std::fwrite(row_.data(), 1, row_.size(), file) != row_.size()) throw_print_failure();
    metrics.bytes_written += row_.size();
}

void vx_to_csv_impl::write_footer() {}

std::vector<std::string> convert_to_csv(std::FILE* input, conversion_settings settings) {
    return run_writer<vx_to_csv_impl>(input, std::move(settings));
}

std::vector<std::string> vx_to_csv(std::FILE* input, std::string output_name, progress_callback progress,
                                   std::uint64_t callback_interval, vxfr::slice slice, std::uint64_t file_size_limit,
                                   std::uint64_t row_count_limit, std::uint64_t max_output_files) {
    return convert_to_csv(input, entry_settings(std::move(output_name), std::move(progress), callback_interval, slice,
                                                file_size_limit, row_count_limit, max_output_files));
}

}  // namespace vxfr

#include "engine/csv_writer.h"

#include "reader/error.h"

#include <cstdio>

namespace vxfr {

namespace {

[[noreturn]] void throw_print_failure() { throw platform_exception(error::platform, "fprintf error"); }

std::uint64_t printed(int result) {
    if (result < 0) throw_print_failure();
    return static_cast<std::uint64_t>(result);
}

void put_separator(std::FILE* file, const char (&separator)[3]) {
    if (std::fwrite(separator, 1, 2, file) != 2) throw_print_failure();
}

}  // namespace

vx_to_csv_impl::~vx_to_csv_impl() = default;

void vx_to_csv_impl::write_header() {
    // "%s": the text carries its own line ends, and a NUL byte in it ends the copy.
    metrics.bytes_written += printed(std::fprintf(file, "%s", reader->header.comment.c_str()));
}

void vx_to_csv_impl::write_row() {
    const std::vector<Replacement>& columns = reader->outputs;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The formats are the output specification's conversions, which header derivation has
        // checked to be a single floating-point conversion each.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        metrics.bytes_written += printed(std::fprintf(file, columns[i].format.c_str(), *columns[i].value));
#pragma GCC diagnostic pop
        put_separator(file, i + 1 < columns.size() ? ", " : "\r\n");
        metrics.bytes_written += 2;
    }
}

void vx_to_csv_impl::write_footer() {}

std::vector<std::string> vx_to_csv(std::FILE* input, std::string output_name, progress_callback progress,
                                   std::uint64_t callback_interval, vxfr::slice slice, std::uint64_t file_size_limit,
                                   std::uint64_t row_count_limit, std::uint64_t max_output_files) {
    return run_writer<vx_to_csv_impl>(input, std::move(output_name), std::move(progress), callback_interval, slice,
                                      file_size_limit, row_count_limit, max_output_files);
}

}  // namespace vxfr

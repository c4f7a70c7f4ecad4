#include "engine/csv_writer.h"

#include "reader/error.h"

#include <cstdio>
#include <string>

namespace vxfr {

namespace {

// Large enough that a block costs one write to the stream, which passes it straight through.
constexpr std::size_t block_bytes = std::size_t{1} << 20;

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
    text_.reserve(block_bytes + 4096);
}

void vx_to_csv_impl::write_row() {
    // Rows are formatted into one buffer that is written a block at a time; the bytes count as
    // written as soon as they are formatted, so the file size limit ends a file after the same row.
    const std::size_t before = text_.size();
    const std::vector<Replacement>& columns = reader->outputs;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!formats_[i].append(text_, *columns[i].value)) throw_print_failure();
        text_.append(i + 1 < columns.size() ? ", " : "\r\n");
    }
    metrics.bytes_written += text_.size() - before;
    if (text_.size() >= block_bytes) write_text();
}

void vx_to_csv_impl::write_footer() { write_text(); }

void vx_to_csv_impl::write_text() {
    if (std::fwrite(text_.data(), 1, text_.size(), file) != text_.size()) throw_print_failure();
    text_.clear();
}

std::vector<std::string> vx_to_csv(std::FILE* input, std::string output_name, progress_callback progress,
                                   std::uint64_t callback_interval, vxfr::slice slice, std::uint64_t file_size_limit,
                                   std::uint64_t row_count_limit, std::uint64_t max_output_files) {
    return run_writer<vx_to_csv_impl>(input, std::move(output_name), std::move(progress), callback_interval, slice,
                                      file_size_limit, row_count_limit, max_output_files);
}

}  // namespace vxfr

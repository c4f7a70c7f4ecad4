#include "engine/csv_writer.h"

#include "support/core/error.h"
#include "support/core/iso_time.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vxfr {

namespace {

// Large enough that a block costs one write to the stream, which passes it straight through.
constexpr std::size_t block_bytes = std::size_t{1} << 20;
// A block, and room behind it for one more value on the fast path and its separator. At least
// the stream's buffer, so that a block passes straight through it.
constexpr std::size_t text_room = block_bytes + value_format::fast_chars + 2;

[[noreturn]] void throw_print_failure() { throw platform_exception(error::platform); }

// The decimals of a bound column format ("%.3f": 3), printf's 6 where it names none.
int decimals_of(const std::string& format) {
    const std::size_t point = format.find('.');
    if (point == std::string::npos) return 6;
    int decimals = 0;
    for (std::size_t at = point + 1; at < format.size() && format[at] >= '0' && format[at] <= '9'; ++at)
        decimals = std::min(decimals * 10 + (format[at] - '0'), 100);
    return decimals;
}

}  // namespace

vx_to_csv_impl::~vx_to_csv_impl() = default;

void vx_to_csv_impl::write_header() {
    const csv_dialect& dialect = settings().csv;
    const std::string header = dialect.header == csv_header::names
                                   ? dialect.header_text(header_text(), get_column_names())
                                   : dialect.header_text(header_text(), {});
    // "%s": the text carries its own line ends, and a NUL byte in it ends the copy.
    const int printed = std::fprintf(file, "%s", header.c_str());
    if (printed < 0) throw_print_failure();
    count_written(static_cast<std::uint64_t>(printed));

    if (formats_.empty()) {
        for (const Replacement& column : columns()) formats_.emplace_back(column.format);
        if (settings().time_format == time_format::iso) {
            // The relative time t becomes a date-time from the recording's start; T already is one.
            const double start = static_cast<double>(recording_header().start_time);
            for (const Replacement& column : columns()) {
                const bool time = column.name == "t" || column.name == "T";
                iso_.push_back({time ? decimals_of(column.format) : -1, column.name == "t" ? start : 0.0});
            }
        }
    }
    if (!text_) text_ = std::make_unique_for_overwrite<char[]>(text_room);
}

void vx_to_csv_impl::write_rows(const double* rows, std::size_t count) {
    for (const double* const end = rows + count * column_count(); rows != end; rows += column_count()) write_row(rows);
}

void vx_to_csv_impl::write_row(const double* row) {
    // Rows are formatted into one buffer that is written a block at a time; the bytes count as
    // written as soon as they are formatted, so the file size limit ends a file after the same row.
    const std::size_t width = column_count();
    const csv_dialect& dialect = settings().csv;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < width; ++i) {
        if (used_ >= block_bytes) write_block();
        char* const at = text_.get() + used_;
        if (!iso_.empty() && iso_[i].decimals >= 0) {
            general_ = iso8601_utc(row[i] + iso_[i].shift, iso_[i].decimals);
            put(general_);
            bytes += general_.size();
        } else if (char* end = formats_[i].write_fast(at, row[i])) {
            dialect.localize(at, end);
            const auto size = static_cast<std::size_t>(end - at);
            used_ += size;
            bytes += size;
        } else {
            general_.clear();
            if (!formats_[i].append(general_, row[i])) throw_print_failure();
            dialect.localize(general_.data(), general_.data() + general_.size());
            put(general_);
            bytes += general_.size();
        }
        // Separators and line ends are at most two characters.
        const std::string_view after = i + 1 < width ? dialect.separator() : dialect.line_end();
        if (text_room - used_ < 2) write_block();
        std::memcpy(text_.get() + used_, after.data(), after.size());
        used_ += after.size();
        bytes += after.size();
    }
    count_written(bytes);
}

// The rest goes through the stream's buffer: a small output that cannot be written fails when the
// file is closed, as any buffered write does.
void vx_to_csv_impl::write_footer() { write_text(); }

void vx_to_csv_impl::put(std::string_view text) {
    if (text_room - used_ < text.size()) {
        write_block();
        if (text.size() > text_room) {
            if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) throw_print_failure();
            return;
        }
    }
    std::memcpy(text_.get() + used_, text.data(), text.size());
    used_ += text.size();
}

void vx_to_csv_impl::write_block() {
    // With the stream's buffer empty, a block at least as large goes straight to the file
    // instead of being copied through the buffer first.
    if (std::fflush(file) != 0) throw_print_failure();
    write_text();
}

void vx_to_csv_impl::write_text() {
    if (std::fwrite(text_.get(), 1, used_, file) != used_) throw_print_failure();
    used_ = 0;
}

conversion_report convert_to_csv(std::FILE* input, conversion_settings settings) {
    return run_writer<vx_to_csv_impl>(input, std::move(settings));
}

}  // namespace vxfr

#include "engine/csv_writer.h"

#include "support/core/error.h"
#include "support/core/iso_time.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace vxfr {

namespace {

// Large enough that a block costs one write to the stream, which passes it straight through.
constexpr std::size_t block_bytes = std::size_t{1} << 20;
// A block, and room behind it for one more value on the fast path and its separator. At least
// the stream's buffer, so that a block passes straight through it.
constexpr std::size_t text_room = block_bytes + value_format::fast_chars + 2;
static_assert(value_text_table::longest <= value_format::fast_chars);
// Values of the rows handed to the write-behind thread at once: few enough hand-overs that waiting
// for the thread costs nothing, two such blocks small beside the memory a conversion may take.
constexpr std::size_t gathered_values = std::size_t{1} << 17;
// Values that tables may be made of, in all: 2 to 4 MB of table each 65,536 of them.
constexpr std::size_t most_table_values = std::size_t{1} << 18;
constexpr std::size_t no_source = ~std::size_t{0};
// A table's slots are asked for this many rows ahead: a row takes less time to format than a
// slot takes to come from memory.
constexpr std::size_t prefetch_rows = 4;

// The longest text printf gives a double in this column: the fixed notation of the largest double
// has 309 digits, and a sign, a point, an exponent or "0x" add fewer than 11.
std::uint64_t most_text_chars(const Replacement& column) {
    constexpr std::uint64_t longest_plain = 320;
    constexpr std::uint64_t default_precision = 6;
    return std::max(column.width, longest_plain + std::max(column.precision, default_precision));
}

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

// A failure leaves the write-behind thread formatting from this writer's blocks.
vx_to_csv_impl::~vx_to_csv_impl() { writes.drain(); }

void vx_to_csv_impl::write_header() {
    const csv_dialect& dialect = settings().csv;
    const std::string header = dialect.header == csv_header::names
                                   ? dialect.header_text(header_text(), get_column_names())
                                   : dialect.header_text(header_text(), {});
    // "%s": the text carries its own line ends, and a NUL byte in it ends the copy.
    const int printed = std::fprintf(file, "%s", header.c_str());
    if (printed < 0) throw_print_failure();
    count_written(static_cast<std::uint64_t>(printed));

    if (formats_.empty()) plan_columns();
}

void vx_to_csv_impl::plan_columns() {
    std::size_t table_values = 0;
    for (std::size_t i = 0; i < column_count(); ++i) {
        const Replacement& column = columns()[i];
        formats_.emplace_back(column.format);
        most_row_bytes_ += most_text_chars(column) + 2;
        sources_of_.push_back(no_source);
        if (table_values == most_table_values) continue;
        std::vector<double> values = column_values(i);
        if (values.empty()) continue;
        const auto same = [&](const text_source& s) { return s.format == column.format && s.values == values; };
        if (const auto found = std::find_if(sources_.begin(), sources_.end(), same); found != sources_.end()) {
            sources_of_.back() = static_cast<std::size_t>(found - sources_.begin());
        } else if (table_values + values.size() <= most_table_values) {
            table_values += values.size();
            sources_of_.back() = sources_.size();
            sources_.push_back(text_source{column.format, std::move(values), nullptr});
        }
    }
    if (settings().time_format == time_format::iso) {
        // The relative time t becomes a date-time from the recording's start; T already is one.
        const double start = static_cast<double>(recording_header().start_time);
        for (const Replacement& column : columns()) {
            iso_.push_back(
                {is_time_column(column) ? decimals_of(column.format) : -1, column.name == "t" ? start : 0.0});
        }
    }
    tables_.assign(column_count(), nullptr);
    block_rows_ = std::max<std::size_t>(1, gathered_values / std::max<std::size_t>(1, column_count()));
    gathered_.resize(block_rows_ * column_count());
    in_hand_.resize(gathered_.size());
    text_ = std::make_unique_for_overwrite<char[]>(text_room);
}

void vx_to_csv_impl::write_rows(const double* rows, std::size_t count) {
    const std::size_t width = column_count();
    for (const double* const end = rows + count * width; rows != end; rows += width) {
        ++rows_taken_;
        if (may_defer()) {
            std::copy_n(rows, width, gathered_.data() + gathered_rows_ * width);
            ++uncounted_rows_;
            if (++gathered_rows_ == block_rows_) hand_over();
        } else {
            // Near the size limit each row is counted as it is formatted, as the driver checks the
            // limit after every row.
            settle();
            count_written(format_rows(rows, 1));
        }
    }
}

bool vx_to_csv_impl::may_defer() const {
    const std::uint64_t limit = settings().limits.file_size_limit;
    const std::uint64_t used = counters().bytes_written + counters().bytes_pending;
    return used < limit && uncounted_rows_ + 1 <= (limit - used - 1) / most_row_bytes_;
}

void vx_to_csv_impl::hand_over() {
    writes.finish();
    count_written(std::exchange(handed_bytes_, 0));
    uncounted_rows_ = gathered_rows_;
    // The write-behind thread reads the tables: they change only while it waits.
    make_tables();
    gathered_.swap(in_hand_);
    writes.run(
        [this, count = std::exchange(gathered_rows_, 0)] { handed_bytes_ = format_rows(in_hand_.data(), count); });
}

void vx_to_csv_impl::settle() {
    if (gathered_rows_ != 0) hand_over();
    writes.finish();
    count_written(std::exchange(handed_bytes_, 0));
    uncounted_rows_ = 0;
}

// A table costs about what formatting as many values does, so it is made once the column has
// taken that many: a short recording formats its few values and makes none.
void vx_to_csv_impl::make_tables() {
    for (std::size_t s = 0; s < sources_.size(); ++s) {
        text_source& source = sources_[s];
        if (source.table || source.values.size() > rows_taken_) continue;
        const auto column =
            static_cast<std::size_t>(std::find(sources_of_.begin(), sources_of_.end(), s) - sources_of_.begin());
        source.table = std::make_unique<value_text_table>(source.values, formats_[column]);
        if (settings().csv.decimal_comma)
            source.table->rewrite_texts([this](char* begin, char* end) { settings().csv.localize(begin, end); });
        source.values = {};
        for (std::size_t i = 0; i < sources_of_.size(); ++i)
            if (sources_of_[i] == s) tables_[i] = source.table.get();
    }
}

std::uint64_t vx_to_csv_impl::format_rows(const double* rows, std::size_t count) {
    // Rows are formatted into one buffer that is written a block at a time.
    const std::size_t width = column_count();
    const csv_dialect& dialect = settings().csv;
    const std::string_view separator = dialect.separator();
    const std::string_view line_end = dialect.line_end();
    std::uint64_t bytes = 0;
    for (const double* const end = rows + count * width; rows != end; rows += width) {
        if (static_cast<std::size_t>(end - rows) > prefetch_rows * width) {
            for (std::size_t i = 0; i < width; ++i)
                if (tables_[i] != nullptr) tables_[i]->prefetch(rows[prefetch_rows * width + i]);
        }
        for (std::size_t i = 0; i < width; ++i) {
            if (used_ >= block_bytes) write_block();
            char* const at = text_.get() + used_;
            std::size_t size = 0;
            if (const char* text = tables_[i] != nullptr ? tables_[i]->find(rows[i], size) : nullptr) {
                // A fixed size copies without a call; the table and the buffer both have the room.
                std::memcpy(at, text, value_text_table::longest);
                used_ += size;
            } else if (!iso_.empty() && iso_[i].decimals >= 0) {
                general_ = iso8601_utc(rows[i] + iso_[i].shift, iso_[i].decimals);
                put(general_);
                size = general_.size();
            } else if (char* fast_end = formats_[i].write_fast(at, rows[i])) {
                dialect.localize(at, fast_end);
                size = static_cast<std::size_t>(fast_end - at);
                used_ += size;
            } else {
                general_.clear();
                if (!formats_[i].append(general_, rows[i])) throw_print_failure();
                dialect.localize(general_.data(), general_.data() + general_.size());
                put(general_);
                size = general_.size();
            }
            // Separators and line ends are at most two characters.
            const std::string_view after = i + 1 < width ? separator : line_end;
            if (text_room - used_ < 2) write_block();
            std::memcpy(text_.get() + used_, after.data(), after.size());
            used_ += after.size();
            bytes += size + after.size();
        }
    }
    return bytes;
}

// The rest goes through the stream's buffer: a small output that cannot be written fails when the
// file is closed, as any buffered write does.
void vx_to_csv_impl::write_footer() {
    settle();
    write_text();
}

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

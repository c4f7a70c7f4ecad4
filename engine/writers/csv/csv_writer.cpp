#include "engine/writers/csv/csv_writer.h"

#include "support/core/error.h"
#include "support/core/iso_time.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace vxfr {

namespace {

static_assert(value_text_table::longest <= value_format::fast_chars);
// Values of the rows formatted at once, shared by the two threads: few enough hand-overs that waiting
// for the other thread costs nothing, two such blocks small beside the memory a conversion may take.
constexpr std::size_t gathered_values = std::size_t{1} << 17;
// Values that tables may be made of, in all: 2 to 4 MB of table each 65,536 of them.
constexpr std::size_t most_table_values = std::size_t{1} << 18;
constexpr std::size_t no_source = ~std::size_t{0};
// Values whose texts are looked up at once: enough lookups to keep memory busy, their table lines
// still in the first cache when they are copied.
constexpr std::size_t looked_up_values = 256;
// The write-behind thread's share of a block's rows, in steps of a 64th, each thread keeping some.
constexpr std::size_t whole_share = 64;
constexpr std::size_t least_share = 8;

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
}

void vx_to_csv_impl::write_rows(const double* rows, std::size_t count) {
    const std::size_t width = column_count();
    for (const double* const end = rows + count * width; rows != end; rows += width) {
        ++rows_taken_;
        if (deferrable_rows() > 0) {
            // Rows decoded into rows_space() are already in place.
            double* const slot = gathered_.data() + gathered_rows_ * width;
            if (rows != slot) std::copy_n(rows, width, slot);
            ++uncounted_rows_;
            if (++gathered_rows_ == block_rows_) hand_over();
        } else {
            // Near the size limit each row is counted as it is formatted, as the driver checks the
            // limit after every row.
            settle();
            count_written(format_rows(rows, 1, text_));
        }
    }
}

std::uint64_t vx_to_csv_impl::deferrable_rows() const {
    const std::uint64_t limit = settings().limits.file_size_limit;
    const std::uint64_t used = counters().bytes_written + counters().bytes_pending;
    if (used >= limit) return 0;
    const std::uint64_t most = (limit - used - 1) / most_row_bytes_;
    return most > uncounted_rows_ ? most - uncounted_rows_ : 0;
}

std::span<double> vx_to_csv_impl::rows_space() {
    if (block_rows_ == 0) return {};
    const auto rows =
        static_cast<std::size_t>(std::min<std::uint64_t>(block_rows_ - gathered_rows_, deferrable_rows()));
    const std::size_t width = column_count();
    return {gathered_.data() + gathered_rows_ * width, rows * width};
}

void vx_to_csv_impl::hand_over() {
    // The write-behind thread also writes the text out, which may cost little or much: its share of
    // the rows moves towards whichever thread finishes first, so that neither waits long.
    if (writes.busy()) {
        first_share_ = std::max(first_share_ - 1, least_share);
    } else {
        first_share_ = std::min(first_share_ + 1, whole_share - least_share);
    }
    writes.finish();
    count_written(std::exchange(handed_bytes_, 0) + std::exchange(ahead_bytes_, 0));
    uncounted_rows_ = gathered_rows_;
    // Both threads read the tables: they change only while the write-behind thread waits.
    make_tables();
    gathered_.swap(in_hand_);
    std::swap(ahead_, ahead_in_hand_);
    // The write-behind thread formats and writes the first rows; this thread formats the rest
    // meanwhile, which the next job writes before anything of its own.
    const std::size_t count = std::exchange(gathered_rows_, 0);
    const std::size_t first = count * first_share_ / whole_share;
    writes.run([this, first] {
        write_ahead(ahead_in_hand_);
        handed_bytes_ = format_rows(in_hand_.data(), first, text_);
    });
    ahead_bytes_ = format_rows(in_hand_.data() + first * column_count(), count - first, ahead_);
}

void vx_to_csv_impl::settle() {
    if (gathered_rows_ != 0) hand_over();
    writes.finish();
    write_ahead(ahead_);
    count_written(std::exchange(handed_bytes_, 0) + std::exchange(ahead_bytes_, 0));
    uncounted_rows_ = 0;
}

void vx_to_csv_impl::write_ahead(row_text& ahead) {
    if (ahead.used() == 0) return;
    // Through the stream's buffer: text that fits it waits there, and a failure to write it comes
    // when the file is closed, as for the rest of a small output.
    text_.write_out(file);
    ahead.write_out(file);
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

std::uint64_t vx_to_csv_impl::format_rows(const double* rows, std::size_t count, row_text& text) const {
    const std::size_t width = column_count();
    const csv_dialect& dialect = settings().csv;
    const std::string_view separator = dialect.separator();
    const std::string_view line_end = dialect.line_end();
    // Texts are looked up for a batch of values before any is copied: the lookups then wait for
    // memory side by side, where a copy's place depends on the size looked up before it. A batch
    // may end inside a row, so a row of any width fits the fixed arrays.
    std::array<const char*, looked_up_values> found;
    std::array<std::uint8_t, looked_up_values> sizes;
    std::uint64_t bytes = 0;
    std::size_t i = 0;  // the column of the next value copied
    for (std::size_t left = count * width; left > 0;) {
        const std::size_t values = std::min(left, looked_up_values);
        for (std::size_t k = 0, c = i; k < values; ++k, c = c + 1 == width ? 0 : c + 1) {
            std::size_t size = 0;
            found[k] = tables_[c] != nullptr ? tables_[c]->find(rows[k], size) : nullptr;
            sizes[k] = static_cast<std::uint8_t>(size);
        }
        for (std::size_t k = 0; k < values; ++k, i = i + 1 == width ? 0 : i + 1) {
            if (text.full()) text.make_room();
            char* const at = text.end();
            std::size_t size = sizes[k];
            if (found[k] != nullptr) {
                // A fixed size copies without a call; the table and the block both have the room.
                std::memcpy(at, found[k], value_text_table::longest);
                text.advance(size);
            } else if (!iso_.empty() && iso_[i].decimals >= 0) {
                text.general = iso8601_utc(rows[k] + iso_[i].shift, iso_[i].decimals);
                text.put(text.general);
                size = text.general.size();
            } else if (char* fast_end = formats_[i].write_fast(at, rows[k])) {
                dialect.localize(at, fast_end);
                size = static_cast<std::size_t>(fast_end - at);
                text.advance(size);
            } else {
                text.general.clear();
                if (!formats_[i].append(text.general, rows[k])) throw_print_failure();
                dialect.localize(text.general.data(), text.general.data() + text.general.size());
                text.put(text.general);
                size = text.general.size();
            }
            const std::string_view after = i + 1 < width ? separator : line_end;
            text.put_short(after);
            bytes += size + after.size();
        }
        rows += values;
        left -= values;
    }
    return bytes;
}

// The rest goes through the stream's buffer: a small output that cannot be written fails when the
// file is closed, as any buffered write does.
void vx_to_csv_impl::write_footer() {
    settle();
    text_.write_out(file);
}

conversion_report vx_to_csv(std::FILE* input, conversion_settings settings) {
    return run_writer<vx_to_csv_impl>(input, std::move(settings));
}

}  // namespace vxfr

#include "engine/conversion/conversion_driver.h"

#include "engine/conversion/column_selection.h"
#include "engine/conversion/header_text.h"
#include "engine/conversion/no_rows_reason.h"
#include "engine/conversion/time_range.h"
#include "support/core/error.h"
#include "support/core/iso_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace vxfr {

namespace {

constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

// Rows decoded at once: a block stays in the second-level cache while the writer takes it.
std::size_t block_rows(std::size_t width) {
    constexpr std::size_t block_values = 16384;
    constexpr std::size_t max_rows = 4096;
    return std::clamp<std::size_t>(block_values / std::max<std::size_t>(1, width), 1, max_rows);
}

void go_on(bool answer) {
    if (!answer) throw exception(error::cancelled);
}

}  // namespace

vx_to_something_s::~vx_to_something_s() = default;

conversion_report vx_to_something_s::execute(std::FILE* input, conversion_settings settings) {
    input_ = input;
    settings_ = std::move(settings);
    try {
        convert_all();
    } catch (...) {
        abandon_file();
        claims_.clear();
        throw;
    }
    return report();
}

void vx_to_something_s::convert_all() {
    const vxfr::slice asked = prepare_reading();
    write_output_files();
    finish_outputs(asked);
}

vxfr::slice vx_to_something_s::prepare_reading() {
    const bool to_stdout = settings_.output_name.empty();
    vx::convert::options_t& limits = settings_.limits;
    for (std::uint64_t* limit : {&limits.file_size_limit, &limits.row_count_limit, &limits.max_output_files}) {
        if (to_stdout || *limit == 0) *limit = unlimited;
    }
    // A final name that cannot be replaced is met before any work, not after the whole conversion.
    if (!to_stdout) require_replaceable(settings_.output_name);
    reader_ = Reader::from(input_, &metrics_, this);
    vxfr::slice& slice = settings_.slice;
    if (settings_.choose_slice) slice = settings_.choose_slice(reader_->rows_in_recording());
    // A step of 0 would divide by zero below; it can only mean "every record".
    if (slice.step == 0) slice.step = 1;
    const vxfr::slice asked = slice;
    if (settings_.choose_columns)
        settings_.columns = settings_.choose_columns(column_names(reader_->header.comment, reader_->outputs.size()));
    // Before the selection: the range needs the recording's time column, not that it be written.
    if (settings_.time_range) slice = rows_in_time(*settings_.time_range, *reader_, slice);
    select_columns(*reader_, settings_.columns);

    rows_.resize(std::max<std::size_t>(1, column_count()) * block_rows(column_count()));
    return asked;
}

void vx_to_something_s::write_output_files() {
    const std::optional<row_bytes> growth = fixed_row_bytes();
    for (std::uint64_t file_number = 1;; ++file_number) {
        const bool data_ended = write_output_file(growth);
        if (std::optional<data_end> end = run_end_after_file(file_number, data_ended)) {
            end_ = std::move(*end);
            return;
        }
    }
}

bool vx_to_something_s::write_output_file(const std::optional<row_bytes>& growth) {
    const vxfr::slice& slice = settings_.slice;
    metrics_.bytes_pending = 0;
    metrics_.bytes_written = 0;
    metrics_.rows_written = 0;
    open_file();
    write_header();
    go_on(invoke_callback_throttled());

    bool data_ended = false;
    for (;;) {
        if (const std::size_t quiet = growth ? quiet_rows(*growth) : 0; quiet != 0) {
            write_quiet_rows(quiet);
            continue;
        }
        if (!next_row()) {
            data_ended = true;
            break;
        }
        const std::uint64_t latest = latest_record_;
        // Without a step there is no division per row.
        if (latest < slice.start || (slice.step != 1 && (latest - slice.start) % slice.step != 0)) continue;
        write_rows(row_, 1);
        ++metrics_.rows_written;
        go_on(invoke_callback_throttled());
        if (file_ends_after_row(latest)) break;
    }
    write_footer();
    close_file();
    rows_in_files_ += metrics_.rows_written;
    go_on(invoke_callback_explicit());
    return data_ended;
}

bool vx_to_something_s::file_ends_after_row(std::uint64_t record) const {
    const vxfr::slice& slice = settings_.slice;
    const vx::convert::options_t& limits = settings_.limits;
    if (record >= slice.stop) {
        note(settings_.time_range ? std::string("    ...reached end of time range\n")
                                  : "    ...reached end of slice (--slice[" + std::to_string(slice.start) + ":" +
                                        std::to_string(slice.stop) + ":" + std::to_string(slice.step) + "])\n");
        return true;
    }
    if (metrics_.rows_written >= limits.row_count_limit) {
        note("    ...reached row limit (--row-count-limit=" + std::to_string(limits.row_count_limit) + ")\n");
        return true;
    }
    if (metrics_.bytes_written + metrics_.bytes_pending >= limits.file_size_limit) {
        note("    ...reached file size limit (--file-size-limit=" + std::to_string(limits.file_size_limit) + ")\n");
        return true;
    }
    return false;
}

std::optional<data_end> vx_to_something_s::run_end_after_file(std::uint64_t file_number, bool data_ended) {
    if (data_ended) return reader_->how_data_ended();
    if (latest_record_ >= settings_.slice.stop)
        return data_end{data_end::kind::slice, metrics_.bytes_read, std::nullopt, 0, {}, 0};
    if (file_number == settings_.limits.max_output_files) {
        note("    ...exceeded maximum output files (use --max-output-files to increase limit)\n");
        // The last file allowed may have taken the last row; only rows left make this an end
        // before the data's.
        const std::uint64_t stopped_at = metrics_.bytes_read;
        return next_row() ? data_end{data_end::kind::file_limit, stopped_at, std::nullopt, 0, {}, file_number}
                          : reader_->how_data_ended();
    }
    return std::nullopt;
}

void vx_to_something_s::finish_outputs(const vxfr::slice& asked) {
    // Every row was read by now: without one written, neither a slice nor a limit ended the run.
    if (rows_in_files_ == 0) no_rows_ = why_no_rows(*reader_, asked, settings_.time_range, last_record_read_);
    if (!settings_.output_name.empty()) {
        if (ended_early(end_)) date_outputs_as_input();
        rename_outputs();
    }
    claims_.clear();
}

conversion_report vx_to_something_s::report() const {
    conversion_report report;
    report.files = output_files_;
    report.rows = rows_in_files_;
    report.input_bytes = metrics_.bytes_read;
    if (metrics_.file_size != 0) report.input_size = metrics_.file_size;
    report.end = end_;
    report.no_rows = no_rows_;
    return report;
}

// Rows come a block at a time where the reader has them buffered, else one at a time. Either way
// the rows are handed on one by one and the input counters step as if each row had just been
// decoded, so progress and cancel fall on the same rows as when decoding row by row.
bool vx_to_something_s::next_row() {
    const std::size_t width = column_count();
    if (rows_taken_ == rows_in_block_) {
        rows_taken_ = 0;
        // The reader lays blocks out for the columns of its header; a selection of columns made
        // after that is read row by row.
        const bool blocks = settings_.block_decoding && settings_.columns.empty();
        std::size_t most = block_rows(width);
        block_ = rows_.data();
        if (const std::span<double> space = rows_space(); space.size() >= width) {
            block_ = space.data();
            most = std::min(most, space.size() / std::max<std::size_t>(1, width));
        }
        rows_in_block_ = blocks ? reader_->buffered_rows(most) : 0;
        if (rows_in_block_ != 0) {
            block_first_record_ = reader_->last_row_number() + 1;
            rows_in_block_ = reader_->return_rows(block_, rows_in_block_);
        } else {
            if (!reader_->next_row(block_)) return false;
            block_first_record_ = reader_->last_row_number();
            rows_in_block_ = 1;
        }
        buffered_after_block_ = metrics_.bytes_buffered;
        // Numbers rise within a block; with rows per channel record they may fall between blocks.
        last_record_read_ = std::max(last_record_read_, block_first_record_ + rows_in_block_ - 1);
    }
    row_ = block_ + rows_taken_ * width;
    latest_record_ = block_first_record_ + rows_taken_;
    ++rows_taken_;
    metrics_.bytes_buffered = buffered_with(rows_in_block_ - rows_taken_);
    return true;
}

// The input counters step as if each row of the block had just been decoded: the rows not yet
// handed on still count as buffered.
std::uint64_t vx_to_something_s::buffered_with(std::uint64_t rows_left) const {
    return buffered_after_block_ + rows_left * metrics_.record_bytes;
}

// Every row of the run is checked as write_output_file() checks it after writing the row.
std::size_t vx_to_something_s::quiet_rows(const row_bytes& growth) const {
    const std::uint64_t first = block_first_record_ + rows_taken_;
    const vxfr::slice& slice = settings_.slice;
    const vx::convert::options_t& limits = settings_.limits;
    const std::uint64_t used = metrics_.bytes_written + metrics_.bytes_pending;
    if (rows_taken_ == rows_in_block_ || slice.step != 1 || first < slice.start || first >= slice.stop ||
        metrics_.rows_written + 1 >= limits.row_count_limit || used >= limits.file_size_limit)
        return 0;
    std::uint64_t run = rows_in_block_ - rows_taken_;
    run = std::min(run, slice.stop - first);
    run = std::min(run, limits.row_count_limit - metrics_.rows_written - 1);
    if (const std::uint64_t per_row = growth.written + growth.pending; per_row != 0)
        run = std::min(run, (limits.file_size_limit - used - 1) / per_row);
    if (!settings_.progress) return static_cast<std::size_t>(run);

    vx_metrics after = metrics_;
    const auto progress_after = [&](std::uint64_t rows) {
        after.bytes_buffered = buffered_with(rows_in_block_ - rows_taken_ - rows);
        after.bytes_pending = metrics_.bytes_pending + rows * growth.pending;
        return vxfr::compute_bytes_progress(after);
    };
    const double threshold = static_cast<double>(next_callback_at_);
    // Without rounding the estimate would move by the same step every row, so it would lie
    // between its values at the ends of the run. Rounding strays from that line by a few parts in
    // 10^16 of the counts; where both ends stay further than this below the threshold, so does
    // every row between them.
    const double slack =
        1e-9 * (static_cast<double>(metrics_.bytes_read) + static_cast<double>(metrics_.bytes_buffered) +
                static_cast<double>(metrics_.bytes_pending + run * growth.pending)) +
        1e-9;
    if (progress_after(1) < threshold - slack && progress_after(run) < threshold - slack)
        return static_cast<std::size_t>(run);
    for (std::uint64_t k = 1; k <= run; ++k) {
        if (!(progress_after(k) < threshold)) return static_cast<std::size_t>(k - 1);
    }
    return static_cast<std::size_t>(run);
}

// Mirrors the checks write_output_file() makes after each row it writes.
std::optional<std::uint64_t> vx_to_something_s::rows_foreseen() {
    const std::optional<row_bytes> growth = fixed_row_bytes();
    const std::optional<std::uint64_t> total = reader_->rows_in_recording();
    if (!growth || !total) return std::nullopt;
    const vxfr::slice& slice = settings_.slice;
    const vx::convert::options_t& limits = settings_.limits;
    const std::uint64_t step = slice.step;
    // Row numbers are record-set numbers from 1; the slice writes start, start + step, ...
    std::uint64_t first = std::max(latest_record_ + 1, slice.start);
    if (const std::uint64_t off_step = (first - slice.start) % step; off_step != 0) {
        if (first > unlimited - (step - off_step)) return 0;
        first += step - off_step;
    }
    if (first > *total) return 0;
    // The file ends after the first row it writes at or past the stop.
    std::uint64_t last = *total;
    if (slice.stop < last) {
        std::uint64_t end = first;
        if (slice.stop > first) {
            const std::uint64_t off_step = (slice.stop - slice.start) % step;
            end = off_step == 0                                ? slice.stop
                  : slice.stop > unlimited - (step - off_step) ? unlimited
                                                               : slice.stop + (step - off_step);
        }
        last = std::min(last, end);
    }
    std::uint64_t rows = (last - first) / step + 1;
    rows = std::min(rows, limits.row_count_limit);
    // The row that brings the file to its size limit is the last one.
    if (const std::uint64_t per_row = growth->written + growth->pending; per_row != 0) {
        const std::uint64_t used = metrics_.bytes_written + metrics_.bytes_pending;
        const std::uint64_t room = limits.file_size_limit > used ? limits.file_size_limit - used : 0;
        rows = std::min(rows, std::max<std::uint64_t>(1, room / per_row + (room % per_row != 0 ? 1 : 0)));
    }
    return rows;
}

void vx_to_something_s::write_quiet_rows(std::size_t count) {
    const double* first = block_ + rows_taken_ * column_count();
    rows_taken_ += count;
    latest_record_ = block_first_record_ + rows_taken_ - 1;
    metrics_.bytes_buffered = buffered_with(rows_in_block_ - rows_taken_);
    write_rows(first, count);
    metrics_.rows_written += count;
}

// A file that cannot get its final name is not reported under that name: the run fails instead.
// Every name is checked before the first rename, so that a refusal leaves no half-named set.
void vx_to_something_s::rename_outputs() {
    const std::string& output_name = settings_.output_name;
    std::vector<std::string> targets;
    if (output_files_.size() == 1) {
        targets.push_back(output_name);
    } else {
        const int width = static_cast<int>(std::to_string(output_files_.size()).size());
        for (std::size_t k = 0; k < output_files_.size(); ++k) {
            targets.push_back(numbered_filename(output_name, k + 1, width, false));
        }
    }
    for (const std::string& target : targets) require_replaceable(target);
    if (targets.size() > 1) note("    ...renaming output files...\n");
    // The rename replaces an older output in one step: no moment without a file under the final
    // name, and nothing is removed that this run did not write.
    for (std::size_t k = 0; k < targets.size(); ++k) {
        if (vx_rename(output_files_[k], targets[k]) != 0) throw_write_failure();
        output_files_[k] = std::move(targets[k]);
    }
}

// Outputs that hold less than the recording must not pass for an up-to-date conversion of it
// (earlier_outputs.h: up to date is modified after the recording). They take the recording's own
// modification time, which is not after it, so a later run with skip_existing converts it again;
// it needs no file beside the outputs, and a copy with its times kept still tells. A recording
// without a descriptor has no path such a run could compare with.
void vx_to_something_s::date_outputs_as_input() const {
    struct stat recording {};
    const int descriptor = ::fileno(input_);
    if (descriptor < 0 || ::fstat(descriptor, &recording) != 0) return;
    const struct timespec times[2] = {{0, UTIME_OMIT}, recording.st_mtim};
    for (const std::string& file : output_files_) {
        if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) throw_write_failure();
    }
}

void vx_to_something_s::note(const std::string& line) const {
    if (settings_.notes) settings_.notes(note_kind::account, line);
}

void vx_to_something_s::remark(const std::string& line) {
    if (settings_.notes) settings_.notes(note_kind::remark, line);
}

const output_claim& vx_to_something_s::begin_output_file() {
    const std::uint64_t number = output_files_.size() + 1;
    if (number == 2) require_replaceable_targets(1);
    if (number >= 2) require_replaceable_targets(number);
    std::string name = generate_filename(true);
    claims_.emplace_back(name);
    output_files_.push_back(std::move(name));
    return claims_.back();
}

// The width of the numbers is known only once the last file is written, so every width this run
// can still reach is checked.
void vx_to_something_s::require_replaceable_targets(std::uint64_t number) const {
    const std::size_t widest = std::to_string(settings_.limits.max_output_files).size();
    for (std::size_t width = std::to_string(number).size(); width <= widest; ++width) {
        require_replaceable(numbered_filename(settings_.output_name, number, static_cast<int>(width), false));
    }
}

std::string vx_to_something_s::generate_filename(bool temporary) const {
    return numbered_filename(settings_.output_name, output_files_.size() + 1, 0, temporary);
}

std::vector<std::string> vx_to_something_s::get_column_names() const {
    return column_names(header_text(), column_count());
}

std::string vx_to_something_s::get_header_timestamp() const { return header_timestamp(header_text()); }

std::optional<std::string> vx_to_something_s::iso_start() const {
    if (settings_.time_format != time_format::iso) return std::nullopt;
    return iso8601_utc(static_cast<double>(reader_->header.start_time));
}

bool vx_to_something_s::throttled_step(const vx_metrics& reported) {
    if (!settings_.progress) return true;
    if (vxfr::compute_bytes_progress(reported) < static_cast<double>(next_callback_at_)) return true;
    next_callback_at_ += settings_.callback_interval;
    return settings_.progress(vxfr::compute_fractional_progress(reported));
}

bool vx_to_something_s::invoke_callback_throttled() { return throttled_step(metrics_); }

bool vx_to_something_s::invoke_callback_explicit() const {
    return !settings_.progress || settings_.progress(vxfr::compute_fractional_progress(metrics_));
}

}  // namespace vxfr

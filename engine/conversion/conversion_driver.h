#pragma once
// The conversion driver: pulls rows from a reader, applies the slice and the output limits,
// splits and names the output files, and hands each row to a format writer.

#include "engine/conversion/conversion_settings.h"
#include "engine/outputs/output_claim.h"
#include "engine/outputs/output_files.h"
#include "reader/driver_progress.h"
#include "reader/metrics.h"
#include "reader/reader.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vxfr {

// The driver's side of the join with a format writer. A writer implements the pure virtual steps
// below and may override the others; what it may ask of the run and report to it are the
// protected calls. The run's own state stays the driver's.
class vx_to_something_s : public driver_progress {
public:
    virtual ~vx_to_something_s();
    vx_to_something_s(const vx_to_something_s&) = delete;
    vx_to_something_s& operator=(const vx_to_something_s&) = delete;

    // Converts the whole recording read from `input` (the stream stays the caller's); reports the
    // final names of the files written and how the data ended. When an exception leaves, the open output is released
    // and every file keeps its temporary name.
    conversion_report execute(std::FILE* input, conversion_settings settings);

    // The run's counters, as the last file left them.
    const vx_metrics& counters() const { return metrics_; }

    // The progress step the reader also runs after each chunk it pulls.
    bool throttled_step(const vx_metrics& metrics) final;
    // A line of the reader's own, handed to the notes sink.
    void remark(const std::string& line) final;

protected:
    vx_to_something_s() = default;

    // --- what a writer implements ---

    virtual void open_file() = 0;
    virtual void write_header() = 0;
    // `count` rows, one after the other, each column_count() values in the order of columns().
    // More than one only for writers with fixed_row_bytes().
    virtual void write_rows(const double* rows, std::size_t count) = 0;
    virtual void write_footer() = 0;
    virtual void close_file() = 0;
    // Releases an output left open by a failure, without reporting anything: the file keeps its
    // temporary name and no descriptor outlives the run.
    virtual void abandon_file() noexcept {}

    // What each row adds to the bytes written and the bytes pending, when that is the same for
    // every row. Only then can the driver foresee its limits and hand rows over in runs.
    struct row_bytes {
        std::uint64_t written = 0;
        std::uint64_t pending = 0;
    };
    virtual std::optional<row_bytes> fixed_row_bytes() const { return std::nullopt; }

    // How many rows the output file being begun will take, worked out from the rows the
    // recording holds, the slice and the limits, for writers with fixed_row_bytes(); nullopt where
    // the recording's rows cannot be foreseen. Asked before the file's first row. A writer may lay
    // the file out for that many, but must still take whatever comes: a corrupt or growing
    // recording gives other counts.
    virtual std::optional<std::uint64_t> rows_foreseen();

    // Where the driver may decode the next rows: free space of the writer's own, at least one row
    // wide, which stays in place until those rows have been handed to write_rows(). Rows handed
    // back from there need no copy. Empty: the driver decodes into a block of its own.
    virtual std::span<double> rows_space() { return {}; }

    // --- what a writer may ask and call ---

    const conversion_settings& settings() const { return settings_; }
    std::size_t column_count() const { return reader_->column_count(); }
    // The output columns, with their printf formats.
    const std::vector<Replacement>& columns() const { return reader_->outputs; }
    // Every value a column can take, when it is a fixed function of a small raw field; else empty.
    std::vector<double> column_values(std::size_t column) const { return reader_->column_values(column); }
    // The recording's header text, as each output file starts with it.
    const std::string& header_text() const { return reader_->header_text(); }
    // The recording's header: its time base among others.
    const Reader::Header& recording_header() const { return reader_->header; }
    std::vector<std::string> get_column_names() const;
    std::string get_header_timestamp() const;
    // The recording's start as an ISO 8601 date-time in UTC when the time format asks for it.
    std::optional<std::string> iso_start() const;
    // The record number of the (last) row being written.
    std::uint64_t latest_record() const { return latest_record_; }
    // Rows written to the current file so far.
    std::uint64_t rows_written() const { return metrics_.rows_written; }

    // Names the next output file, claims it under its temporary name and counts it among the run's
    // files. The claim lasts until the files have their final names or the run has failed.
    const output_claim& begin_output_file();
    // The temporary name of the file begin_output_file() began last.
    const std::string& current_file_name() const { return output_files_.back(); }

    // The writer's account of its output, which the limits and the progress go by: bytes now in
    // the file, and bytes held back to be written when the file ends.
    void count_written(std::uint64_t bytes) { metrics_.bytes_written += bytes; }
    void count_pending(std::uint64_t bytes) { metrics_.bytes_pending += bytes; }
    // Bytes held back that are now in the file.
    void pending_written(std::uint64_t bytes) {
        metrics_.bytes_pending -= bytes;
        metrics_.bytes_written += bytes;
    }
    // A progress call if the estimate has passed its next threshold; false: cancel.
    bool invoke_callback_throttled();

private:
    // The whole run: prepare_reading(), write_output_files(), finish_outputs().
    void convert_all();
    // Opens the reader and settles what the run asks of it: the limits, the columns and the slice
    // of record numbers, a time range made one. Returns the slice as asked, before a time range.
    vxfr::slice prepare_reading();
    // One output file after another until the data, the slice or the files allowed end; sets end_.
    void write_output_files();
    // One output file, header to footer, with every row it takes; true when the data ended in it.
    bool write_output_file(const std::optional<row_bytes>& growth);
    // Whether the row of `record`, just written, is the file's last: the slice's stop or a limit.
    bool file_ends_after_row(std::uint64_t record) const;
    // How the run ends after file `file_number`, if it does. At the last file allowed, one more
    // row is read to tell whether any was left.
    std::optional<data_end> run_end_after_file(std::uint64_t file_number, bool data_ended);
    // Says why no row was written, if none was, and gives the outputs their final names.
    void finish_outputs(const vxfr::slice& asked);
    conversion_report report() const;
    // The next row into row_, or false once the data has ended.
    bool next_row();
    // How many of the decoded rows after row_ need no check of their own: each would pass the
    // slice, end no file and meet no progress threshold. Those are written at once.
    std::size_t quiet_rows(const row_bytes& growth) const;
    void write_quiet_rows(std::size_t count);
    // metrics_.bytes_buffered while `rows_left` rows of the decoded block are still to be handed on.
    std::uint64_t buffered_with(std::uint64_t rows_left) const;
    bool invoke_callback_explicit() const;
    std::string generate_filename(bool temporary) const;
    // Refuses the final names that file `number` may get, before anything is written to it.
    void require_replaceable_targets(std::uint64_t number) const;
    // Gives the (still temporary) outputs of a run whose data ended early the input's modification time.
    void date_outputs_as_input() const;
    void rename_outputs();
    void note(const std::string& line) const;

    std::FILE* input_ = nullptr;
    conversion_settings settings_;
    std::uint64_t next_callback_at_ = 0;  // progress threshold in estimated input bytes
    std::unique_ptr<Reader> reader_;
    std::uint64_t latest_record_ = 0;
    vx_metrics metrics_{};
    std::vector<std::string> output_files_;
    std::uint64_t rows_in_files_ = 0;  // of the files before the current one
    data_end end_;
    std::string no_rows_;                 // why no row was written, when none was
    std::uint64_t last_record_read_ = 0;  // the highest record number the data gave
    std::vector<output_claim> claims_;    // one per name in output_files_

    std::vector<double> rows_;    // the driver's own block, for writers without rows_space()
    double* block_ = nullptr;     // the block of rows decoded at once: in rows_ or the writer's
    std::size_t rows_taken_ = 0;  // rows of the block already handed on
    std::size_t rows_in_block_ = 0;
    std::uint64_t block_first_record_ = 0;
    const double* row_ = nullptr;
    std::uint64_t buffered_after_block_ = 0;  // metrics_.bytes_buffered once the block is decoded
};

// The body every conversion_entry shares: a Writer on the stack holding the settings, one execute().
template <class Writer>
conversion_report run_writer(std::FILE* input, conversion_settings settings) {
    Writer writer;
    return writer.execute(input, std::move(settings));
}

}  // namespace vxfr

#pragma once
// Everything a conversion is asked for besides the recording itself: where the rows go, which
// rows, how the output is split and who hears about progress. The job builds one per recording
// and the driver keeps it for the run, so a new per-conversion option is one more field here.

#include "engine/conversion/conversion_report.h"
#include "engine/conversion/csv_dialect.h"
#include "engine/conversion/row_slice.h"
#include "engine/conversion/time_range.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vxfr {

// The layout of MATLAB outputs: Level 5 stops at 1.5 GiB a file, 7.3 (HDF5 inside) has no limit.
enum class mat_version { level5, v7_3 };

}  // namespace vxfr

namespace vx::convert {

// Files per recording unless the user says otherwise: room for any split a user asks for, yet a
// mistaken tiny limit cannot fill a folder.
inline constexpr std::uint64_t default_max_output_files = 1000;

struct options_t {
    std::uint64_t file_size_limit = 0;                          // bytes per output file, 0 = none
    std::uint64_t row_count_limit = 0;                          // rows per output file, 0 = none
    std::uint64_t max_output_files = default_max_output_files;  // files per recording, 0 = none
};

}  // namespace vx::convert

namespace vxfr {

// How the time columns are written: as seconds, or in CSV as ISO 8601 date-times in UTC, the
// other formats keeping their seconds and naming the recording's start as a date-time.
enum class time_format { seconds, iso };

// How the values of a Parquet output are compressed.
enum class parquet_codec { zstd, none };

using progress_callback = std::function<bool(double)>;

// A line the conversion has to say: its account of how an output file ended ("    ...reached row
// limit ...") or a remark beside it ("Input file corrupted, aborting..."). A console prints the
// account where the rows are not, and remarks on standard error. How the whole conversion ended is
// the report's to tell, where the front end can name the recording.
enum class note_kind { account, remark };
// Gets each line whole, newline included, on the converting thread.
using notes_sink = std::function<void(note_kind kind, const std::string& line)>;

struct conversion_settings {
    // Empty: the rows go to standard output, which only the CSV writer supports.
    std::string output_name;
    vxfr::slice slice;
    // Rows by the recording's time; with the slice, only rows both select.
    std::optional<vxfr::time_range> time_range;
    vx::convert::options_t limits;
    // Called with the fraction done; false cancels. May be empty.
    progress_callback progress;
    // Estimated input bytes between two throttled progress calls.
    std::uint64_t callback_interval = 262144;
    // Every line the conversion has to say goes here, none to the console; empty: a quiet run.
    notes_sink notes;
    // Positions from 0 of the output columns to write, in this order (a column may come twice);
    // empty: every column. The names line of the header text is renamed after them.
    std::vector<std::size_t> columns;
    // When set, picks `columns` from the recording's column names once the conversion has read its
    // header: an input read once (a pipe) cannot be opened again to read the names first. What
    // it throws fails the conversion.
    std::function<std::vector<std::size_t>(const std::vector<std::string>& names)> choose_columns;
    // When set, picks `slice` from the rows the recording's layout foresees (none where it cannot
    // tell) once the header is read: a slice counted from the end of each recording of a batch
    // needs that recording's count. What it throws fails the conversion.
    std::function<vxfr::slice(std::optional<std::uint64_t> rows_in_recording)> choose_slice;
    // The formats' own settings; which format takes which, its row in the table of formats says.
    // Deflate level of HDF5 outputs, with the shuffle filter; 0: no filters, the plain layout.
    unsigned hdf5_compression = 0;
    vxfr::mat_version mat_version = mat_version::level5;
    parquet_codec parquet_compression = parquet_codec::zstd;
    csv_dialect csv;
    vxfr::time_format time_format = time_format::seconds;
    // Off: every row is decoded on its own, the reference the block decoding must match.
    bool block_decoding = true;
};

// A format's way in: converts the open recording (not closed here) and reports the files written
// and how the data ended.
using conversion_entry = conversion_report(std::FILE* input, conversion_settings settings);

}  // namespace vxfr

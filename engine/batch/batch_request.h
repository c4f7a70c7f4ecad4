#pragma once
// A batch as a front end's user asks for it, and the one place that decides whether the options
// fit the format. vxconvert, the window and vxfile each fill a request from their own words and
// hand it here; the table of formats says which format takes which option.

#include "engine/batch/conversion_job.h"
#include "engine/writers/output_format.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vxfr {

struct batch_request {
    DEVezoVerurizurFormat format = DEVezoVerurizurFormatCSV;
    // The one recording's output name; empty: its rows go to standard output.
    std::optional<std::string> output;
    // Outputs go below this folder instead of beside their recordings.
    std::optional<std::string> output_dir;
    vx::convert::options_t limits;
    bool limits_given = false;  // any limit asked for, even at its default value
    vxfr::slice slice;
    std::optional<vxfr::time_range> time_range;
    vxfr::time_format time_format = time_format::seconds;
    // The formats' own options: set when the user asked for one, which the format must then take.
    std::optional<csv_dialect> csv;
    std::optional<unsigned> hdf5_compression;
    std::optional<vxfr::mat_version> mat_version;
    std::optional<parquet_codec> parquet_compression;
    bool skip_existing = false;
    bool keep_going = false;
};

// How a front end names its options and formats in a refusal: vxconvert "--mat-version" and
// "-f mat", vxfile "mat_version" and "format='mat'".
struct option_spelling {
    // The option as its user writes it; for the CSV dialect, its options joined with "and".
    std::string (*option)(format_option option);
    // The option with a value: "--mat-version 7.3".
    std::string (*option_with)(format_option option, std::string_view value);
    // The choice of the format: "-f mat".
    std::string (*format)(const output_format& row);
};

// The words of the formats' own values, as vxconvert's options and vxfile's keywords take them:
// "5" or "7.3"; "zstd" or "none". Nothing for any other word.
std::optional<vxfr::mat_version> mat_version_named(std::string_view word);
std::optional<parquet_codec> parquet_codec_named(std::string_view word);

// The job the request asks for, its recordings and callbacks still to be filled in, or the one-line
// reason its options do not fit the format.
std::variant<conversion_job, std::string> job_for(const batch_request& request, const option_spelling& spelling);

}  // namespace vxfr

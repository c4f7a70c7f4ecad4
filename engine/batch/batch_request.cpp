/*
 * Turns a front end's batch_request into a conversion_job, checking each format-specific option
 * against the format's row in the table and returning the first refusal as one line of text
 * instead of a job. The checks run in a fixed order: HDF5 compression, MAT version, Parquet codec,
 * CSV dialect, then standard output. A front end passes an option_spelling, so the same refusal
 * reads in its own words. The two *_named functions turn the words a user types into the enum
 * values the request carries.
 */
#include "engine/batch/batch_request.h"

#include <utility>
#include <vector>

namespace vxfr {

namespace {

// "a", "a or b", "a, b or c" in the words `join` puts before the last.
std::string listed(const std::vector<std::string>& items, std::string_view join) {
    // Example with join " or ": {"a","b","c"} gives "a" + ", b" + " or c" = "a, b or c"; one item
    // gives "a", and no items give "".
    std::string text;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k != 0) text += k + 1 == items.size() ? std::string(join) : std::string(", ");
        text += items[k];
    }
    return text;
}

// "--mat-version needs -f mat", given the formats that take the option as the front end chooses them.
std::string needs(format_option option, const std::vector<std::string>& formats, std::string_view join,
                  const option_spelling& spelling) {
    // No row takes the option, so there is nothing to list after "needs".
    if (formats.empty()) return spelling.option(option) + ": no format takes it";
    // The CSV dialect is several options.
    const char* verb = option == format_option::csv_dialect ? " need " : " needs ";
    return spelling.option(option) + verb + listed(formats, join);
}

// Lists, in table order, every format whose row takes the option, joined with " or ".
std::string needs(format_option option, const option_spelling& spelling) {
    std::vector<std::string> formats;
    for (const output_format& row : output_formats()) {
        if (row.takes_option(option)) formats.push_back(spelling.format(row));
    }
    return needs(option, formats, " or ", spelling);
}

// HDF5 compression goes with every format that can be written through HDF5, some only with a
// version: "-f hdf5, or -f mat --mat-version 7.3".
std::string needs_hdf5(const option_spelling& spelling) {
    // A row without hdf5_inside is never written through HDF5 and is left out.
    std::vector<std::string> formats;
    for (const output_format& row : output_formats()) {
        if (row.hdf5_inside == nullptr) continue;
        // Default settings: a row that does not write HDF5 with them is listed with "7.3" after
        // its format choice, in the front end's spelling of the MAT version option.
        conversion_settings as_level5;
        formats.push_back(row.hdf5_inside(as_level5)
                              ? spelling.format(row)
                              : spelling.format(row) + " " + spelling.option_with(format_option::mat_version, "7.3"));
    }
    // Joined with ", or " to match the example above.
    return needs(format_option::hdf5_compression, formats, ", or ", spelling);
}

}  // namespace

// Only the exact words "5" and "7.3" are accepted; "7" or "v7.3" give nothing.
std::optional<vxfr::mat_version> mat_version_named(std::string_view word) {
    if (word == "5") return mat_version::level5;
    if (word == "7.3") return mat_version::v7_3;
    return std::nullopt;
}

// Only the exact words "zstd" and "none" are accepted.
std::optional<parquet_codec> parquet_codec_named(std::string_view word) {
    if (word == "zstd") return parquet_codec::zstd;
    if (word == "none") return parquet_codec::none;
    return std::nullopt;
}

std::variant<conversion_job, std::string> job_for(const batch_request& request, const option_spelling& spelling) {
    conversion_job job = make_job(request.format);
    conversion_settings& settings = job.settings;
    settings.limits = request.limits;
    settings.slice = request.slice;
    settings.time_range = request.time_range;
    settings.time_format = request.time_format;
    // Set before the HDF5 check below, so hdf5_inside(settings) is asked with the version the user
    // chose.
    if (request.mat_version) settings.mat_version = *request.mat_version;

    const output_format* row = find_format(request.format);
    // A format outside the table has no entry: its batch fails without touching a file.
    if (row == nullptr) return job;
    if (request.hdf5_compression) {
        // Refused when the format cannot write HDF5 at all, or not with these settings.
        if (row->hdf5_inside == nullptr || !row->hdf5_inside(settings)) return needs_hdf5(spelling);
        settings.hdf5_compression = *request.hdf5_compression;
    }
    if (request.mat_version && !row->takes_option(format_option::mat_version))
        return needs(format_option::mat_version, spelling);
    if (request.parquet_compression) {
        if (!row->takes_option(format_option::parquet_codec)) return needs(format_option::parquet_codec, spelling);
        settings.parquet_compression = *request.parquet_compression;
    }
    if (request.csv) {
        if (!row->takes_option(format_option::csv_dialect)) return needs(format_option::csv_dialect, spelling);
        settings.csv = *request.csv;
    }
    if (request.output) {
        // Only an empty name means standard output; any non-empty name is taken for every format.
        if (request.output->empty() && !row->takes_option(format_option::standard_output)) {
            std::vector<std::string> formats;
            for (const output_format& each : output_formats()) {
                // The refusal lists formats by their descriptions, not by the front end's spelling
                // of the format.
                if (each.takes_option(format_option::standard_output)) formats.emplace_back(each.description);
            }
            return "only " + listed(formats, " or ") + " can go to standard output (" +
                   spelling.option(format_option::standard_output) + ")";
        }
        job.output_name = vx::string(*request.output);
    }
    // The source folder is left empty, so each output goes straight into the folder by its file
    // name.
    if (request.output_dir) job.output_dir = output_folder{*request.output_dir, {}};
    job.skip_existing = request.skip_existing;
    job.keep_going = request.keep_going;
    return job;
}

}  // namespace vxfr

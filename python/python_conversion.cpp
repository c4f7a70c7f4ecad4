#include "python/python_conversion.h"

#include "engine/batch/batch_request.h"
#include "engine/batch/conversion_job.h"
#include "python/python_errors.h"
#include "python/row_choice.h"
#include "support/core/main_thread_queue.h"
#include "support/core/serial_queue.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <variant>

namespace vxfile {

namespace {

// What the worker tells the calling thread. The worker's calls come through the main-thread
// queue, which the calling thread drains; they touch nothing of Python's.
struct job_state {
    std::mutex mutex;
    std::optional<vxfr::batch_result> result;  // guarded by mutex
    // The fraction of the whole run, and the ends of the recordings converted, each of which is
    // reported even when the next recording's steps come in the same drain.
    std::atomic<double> fraction = 0.0;
    std::vector<double> ends;  // guarded by mutex
    // A choice the recording being converted cannot meet: raised as vxfile raises it in read().
    std::optional<choice_refused> refusal;  // guarded by mutex
};

std::string path_text(const py::handle& path) {
    return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

std::vector<std::string> recording_paths(const py::object& paths) {
    if (py::isinstance<py::str>(paths) || py::isinstance<py::bytes>(paths) || py::hasattr(paths, "__fspath__"))
        return {path_text(paths)};
    std::vector<std::string> listed;
    for (const py::handle path : paths) listed.push_back(path_text(path));
    return listed;
}

const vxfr::output_format& format_named(const std::string& name) {
    std::string known;
    for (const vxfr::output_format& row : vxfr::output_formats()) {
        if (row.name == name) return row;
        known += (known.empty() ? "" : ", ") + std::string(row.name);
    }
    throw py::value_error("unknown format '" + name + "' (the formats are " + known + ")");
}

py::object report_of(const std::string& path, const vxfr::conversion_report& report) {
    py::list files;
    for (const std::string& file : report.files)
        files.append(py::module_::import("os").attr("fsdecode")(py::bytes(file)));
    return py::module_::import("vxfile").attr("Report")(
        py::module_::import("os").attr("fsdecode")(py::bytes(path)), files, report.rows, report.input_bytes,
        report.input_size ? py::object(py::int_(*report.input_size)) : py::object(py::none()), end_fields(report.end),
        vxfr::calls_for_warning(report) ? py::object(py::str(vxfr::warning_text(report))) : py::object(py::none()));
}

// Runs the job on a queue of its own and waits, the interpreter released but for the progress
// calls and a look for signals every 50 ms. A KeyboardInterrupt or an exception of the progress
// callback cancels the job and is raised once the job has stopped.
// Recording k of n reports its fraction f as (k + f) / n of the whole run.
vxfr::batch_result run(vxfr::conversion_job job, const std::shared_ptr<job_state>& state, const py::object& progress) {
    const double n = static_cast<double>(job.files.size());
    job.progress = [state, n](int k, double fraction) { state->fraction = (static_cast<double>(k) + fraction) / n; };
    job.recording_done = [state, n](int k, const vxfr::batch_result& result) {
        if (result.code != vxfr::error::none) return;
        const std::lock_guard lock(state->mutex);
        state->ends.push_back(static_cast<double>(k + 1) / n);
    };
    job.done = [state](vxfr::batch_result result) {
        const std::lock_guard lock(state->mutex);
        state->result = std::move(result);
    };
    const vxfr::cancellation_flag cancelled = job.cancelled;
    vx::serial_queue queue("vxfile.convert");
    vxfr::start_job(std::move(job), queue);
    std::optional<py::error_already_set> raised;
    double reported = -1.0;
    // Every fraction not yet told; False cancels, as the engine's own progress hook does, and
    // None goes on.
    const auto tell = [&](bool finished) {
        std::vector<double> ends;
        {
            const std::lock_guard lock(state->mutex);
            ends.swap(state->ends);
        }
        if (!finished) ends.push_back(state->fraction);
        for (const double fraction : ends) {
            if (fraction <= reported) continue;
            reported = fraction;
            if (progress(fraction).is(py::bool_(false))) cancelled->store(true);
        }
    };
    for (;;) {
        {
            const py::gil_scoped_release released;
            vx::main_thread_queue& posted = vx::main_thread_queue::shared();
            posted.wait_for_task(std::chrono::milliseconds(50));
            posted.drain();
        }
        {
            const std::lock_guard lock(state->mutex);
            if (state->result) break;
        }
        if (raised) continue;
        try {
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            if (!progress.is_none()) tell(false);
        } catch (py::error_already_set& failure) {
            raised = std::move(failure);
            cancelled->store(true);
        }
    }
    if (raised) throw std::move(*raised);
    if (!progress.is_none()) tell(true);
    return std::move(*state->result);
}

// The settings given as words, as vxconvert's options take them; ValueError for any other.
struct settings_words {
    std::optional<vxfr::time_range> time_range;
    vxfr::csv_dialect csv;
    vxfr::time_format time_format = vxfr::time_format::seconds;
};

settings_words settings_of(const conversion_request& request) {
    settings_words words;
    words.time_range = time_range_of(request.time_range);
    if (request.time_format == "iso")
        words.time_format = vxfr::time_format::iso;
    else if (request.time_format != "seconds")
        throw py::value_error("time_format is \"seconds\" or \"iso\"");
    const std::optional<vxfr::csv_header> header = vxfr::csv_header_named(request.csv_header);
    const std::optional<char> delimiter = vxfr::csv_delimiter_named(request.csv_delimiter);
    const std::optional<bool> crlf = vxfr::crlf_named(request.line_ending);
    if (!header) throw py::value_error("csv_header is \"verbatim\", \"names\" or \"none\"");
    if (!delimiter) throw py::value_error("csv_delimiter is \",\", \";\" or \"tab\"");
    if (!crlf) throw py::value_error("line_ending is \"crlf\" or \"lf\"");
    words.csv = {*header, *delimiter, request.decimal_comma, *crlf};
    if (const std::optional<std::string> conflict = vxfr::dialect_conflict(words.csv)) throw py::value_error(*conflict);
    return words;
}

std::string keyword_of(vxfr::format_option option) {
    switch (option) {
    case vxfr::format_option::csv_dialect: return "csv_header, csv_delimiter, decimal_comma and line_ending";
    case vxfr::format_option::hdf5_compression: return "hdf5_compression";
    case vxfr::format_option::mat_version: return "mat_version";
    case vxfr::format_option::parquet_codec: return "parquet_compression";
    case vxfr::format_option::standard_output: return "output=\"\"";
    }
    return {};
}

// Refusals in the words of the call: "mat_version needs format=\"mat\"".
const vxfr::option_spelling keywords{
    keyword_of,
    [](vxfr::format_option option, std::string_view value) {
        return keyword_of(option) + "=\"" + std::string(value) + "\"";
    },
    [](const vxfr::output_format& row) { return "format=\"" + std::string(row.name) + "\""; },
};

// The request in the engine's terms: a keyword at its default asks for nothing a format must take.
vxfr::batch_request batch_request_of(const conversion_request& request, const vxfr::output_format& format,
                                     const settings_words& words) {
    vxfr::batch_request wanted;
    wanted.format = format.value;
    wanted.limits = {request.file_size_limit, request.row_count_limit, request.max_output_files};
    wanted.time_range = words.time_range;
    wanted.time_format = words.time_format;
    if (words.csv != vxfr::csv_dialect{}) wanted.csv = words.csv;
    if (request.hdf5_compression != 0) wanted.hdf5_compression = request.hdf5_compression;
    if (!request.mat_version.is_none()) {
        wanted.mat_version = vxfr::mat_version_named(py::str(request.mat_version).cast<std::string>());
        if (!wanted.mat_version) throw py::value_error("mat_version is \"5\" or \"7.3\"");
    }
    if (!request.parquet_compression.is_none()) {
        wanted.parquet_compression = vxfr::parquet_codec_named(request.parquet_compression.cast<std::string>());
        if (!wanted.parquet_compression) throw py::value_error("parquet_compression is \"zstd\" or \"none\"");
    }
    if (!request.output.is_none()) wanted.output = path_text(request.output);
    if (!request.output_dir.is_none()) wanted.output_dir = path_text(request.output_dir);
    return wanted;
}

}  // namespace

py::dict end_fields(const vxfr::data_end& end) {
    py::dict fields;
    fields["kind"] = vxfr::kind_name(end.how);
    fields["early"] = vxfr::ended_early(end);
    fields["at_byte"] = end.at_byte;
    if (end.chunk_end) fields["chunk_end"] = *end.chunk_end;
    if (end.how == vxfr::data_end::kind::unlisted_channel) fields["channel"] = end.channel;
    fields["text"] = vxfr::describe(end);
    return fields;
}

py::list convert(const conversion_request& request) {
    const vxfr::output_format& format = format_named(request.format);
    const settings_words words = settings_of(request);
    const std::vector<std::string> paths = recording_paths(request.paths);
    if (!request.output.is_none() && paths.size() > 1)
        throw py::value_error("output names one file: give output_dir for several recordings");
    const column_request columns = column_request_of(request.columns);
    const std::optional<row_request> rows = row_request_of(request.rows);
    // One job for the batch: it claims every output, so that no two recordings write one, and
    // makes the folders, as vxconvert's does.
    std::variant<vxfr::conversion_job, std::string> made =
        vxfr::job_for(batch_request_of(request, format, words), keywords);
    if (const std::string* refusal = std::get_if<std::string>(&made)) throw py::value_error(*refusal);
    vxfr::conversion_job job = std::get<vxfr::conversion_job>(std::move(made));
    for (const std::string& path : paths) job.files.emplace_back(path);
    auto state = std::make_shared<job_state>();
    // Names and lengths differ from recording to recording, so each is resolved against its own
    // as its conversion reads the header: a recording read once (a pipe) is opened once.
    const auto refused = [state](const choice_refused& refusal) {
        const std::lock_guard lock(state->mutex);
        state->refusal = refusal;
    };
    if (!columns.entries.empty()) {
        job.settings.choose_columns = [columns, refused](const std::vector<std::string>& names) {
            try {
                return positions_of(columns, names);
            } catch (const choice_refused& refusal) {
                refused(refusal);
                throw;
            }
        };
    }
    if (rows && rows->counts_from_end()) {
        job.settings.choose_slice = [rows = *rows, refused](std::optional<std::uint64_t> rows_in_recording) {
            try {
                return slice_of(rows, rows_in_recording);
            } catch (const choice_refused& refusal) {
                refused(refusal);
                throw;
            }
        };
    } else if (rows) {
        job.settings.slice = slice_of(*rows, std::nullopt);
    }
    vxfr::batch_result result = run(std::move(job), state, request.progress);
    py::list reports;
    for (const vxfr::converted_recording& converted : result.converted) {
        const std::string& path = converted.path.str();
        warn_of_report(converted.report, path);
        reports.append(report_of(path, converted.report));
    }
    if (state->refusal) raise_refusal(*state->refusal);
    if (result.code != vxfr::error::none)
        raise_error(static_cast<int>(result.code), result.failure, result.failed_input.str());
    return reports;
}

}  // namespace vxfile

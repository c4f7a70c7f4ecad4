/*
 * Runs a batch on a serial queue. start_job moves the job into a queued task; run_job calls
 * convert_all, which walks the files in order through convert_recording and convert_one into the
 * format's entry function, and posts the merged result to the main-thread queue. An output_plan
 * built from every file name claims each output before it is written, and skip_existing compares
 * against earlier outputs. The shared cancellation flag is read by the progress hook each time the
 * entry reports progress.
 */
#include "engine/batch/conversion_job.h"

#include "engine/outputs/earlier_outputs.h"
#include "engine/outputs/output_plan.h"
#include "engine/outputs/output_tree.h"
#include "reader/reader.h"
#include "reader/recording_input.h"
#include "support/core/error.h"
#include "support/core/main_thread_queue.h"
#include "support/core/serial_queue.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vxfr {

namespace {

// A code-0 exception would turn a failed recording into a success; no such code travels, but a
// failure must never read as one.
vxfr::error failure_code(std::int32_t code) {
    // Example: 0, a negative code or one at or past error_code_count becomes error::platform; 1 to
    // error_code_count-1 pass through unchanged.
    if (code <= 0 || code >= vxfr::error_code_count) return vxfr::error::platform;
    return static_cast<vxfr::error>(code);
}

vxfr::conversion_report convert_one(conversion_job& job, std::FILE* input, const vx::string& path, int index) {
    vxfr::conversion_settings settings = job.settings;
    settings.output_name = output_name_for(job, path).str();
    // `job` is captured by reference, which holds only while the entry runs inside this call;
    // returns false once the cancellation flag is set.
    settings.progress = [&job, index](double fraction) {
        if (job.progress) {
            // A copy per call: the call may run after the job is gone.
            vx::main_thread_queue::shared().post(
                [progress = job.progress, index, fraction] { progress(index, fraction); });
        }
        return !job.cancelled->load();
    };
    return job.entry(input, std::move(settings));
}

// Converts recording k alone: its part of the batch's result.
batch_result convert_recording(conversion_job& job, output_plan& plan, std::size_t k) {
    batch_result result;
    const vx::string& path = job.files[k];
    const vx::string output = output_name_for(job, path);
    // A refused claim fails the recording with code platform before any file is opened or written.
    if (std::optional<std::string> refused = plan.claim(path, output.str())) {
        result.failed_input = path;
        result.code = vxfr::error::platform;
        result.failure = std::move(*refused);
        return result;
    }
    // Standard output keeps nothing to compare with.
    std::optional<earlier_outputs> earlier;
    // Needs a file name: with output to standard output (empty name) there is no skip check, and
    // `earlier` stays empty.
    if (job.skip_existing && !output.str().empty()) {
        earlier = find_earlier_outputs(path.str(), output.str());
        // Skipped recordings count as neither failed nor converted and add no outputs.
        if (earlier->up_to_date) {
            result.skipped.push_back(path);
            return result;
        }
    }
    if (job.output_dir) {
        std::error_code failure;
        const std::filesystem::path folder = std::filesystem::path(output.str()).parent_path();
        // Folders are made only for a job with an output folder; an output beside its recording
        // needs none.
        if (!folder.empty()) make_folders(folder, failure);
        if (failure) {
            result.failed_input = path;
            result.code = vxfr::error::io_failure;
            result.failure = "3: Cannot create the folder " + folder.string() + " (" + failure.message() + ")";
            return result;
        }
    }
    try {
        const vxfr::recording_input input(path.str());
        vxfr::conversion_report report = convert_one(job, input.get(), path, static_cast<int>(k));
        // Stale earlier outputs are removed only after the conversion succeeds, and only those the
        // new outputs did not replace.
        if (earlier) remove_stale_outputs(*earlier, report.files);
        for (const std::string& name : report.files) result.outputs.emplace_back(name);
        result.converted.push_back({path, std::move(report)});
    } catch (const vxfr::exception& failure) {
        result.failed_input = path;
        result.code = failure_code(failure.code());
        result.failure = failure.what();
    } catch (const std::exception& failure) {
        result.failed_input = path;
        result.code = vxfr::error::platform;
        result.failure = std::string("1: ") + failure.what();
    } catch (...) {
        result.failed_input = path;
        result.code = vxfr::error::platform;
        result.failure = "1: Unknown failure";
    }
    return result;
}

batch_result convert_all(conversion_job& job) {
    batch_result result;
    // Without an entry, a batch with files fails at once with code platform; an empty batch ends
    // with code none.
    if (job.entry == nullptr && !job.files.empty()) {
        result.code = vxfr::error::platform;
        result.failure = "1: Unknown output format";
        return result;
    }
    // Every recording path is known to the plan up front, so an output that would overwrite any of
    // them can be refused.
    output_plan plan(std::vector<std::string>(job.files.begin(), job.files.end()));
    for (std::size_t k = 0; k < job.files.size(); ++k) {
        batch_result one = convert_recording(job, plan, k);
        for (vx::string& output : one.outputs) result.outputs.push_back(output);
        for (converted_recording& converted : one.converted) result.converted.push_back(converted);
        for (vx::string& skipped : one.skipped) result.skipped.push_back(skipped);
        const vxfr::error code = one.code;
        // Only the first failure is kept in the merged result; outputs, reports and skips of every
        // recording are added.
        if (code != vxfr::error::none && result.code == vxfr::error::none) {
            result.code = code;
            result.failure = one.failure;
            result.failed_input = one.failed_input;
        }
        if (job.recording_done) {
            // `code` is copied out before `one` is moved into the posted task.
            vx::main_thread_queue::shared().post([done = job.recording_done, k, one = std::move(one)]() mutable {
                done(static_cast<int>(k), std::move(one));
            });
        }
        // A cancel always ends the batch; any other failure ends it unless keep_going is set.
        if (code == vxfr::error::cancelled || (code != vxfr::error::none && !job.keep_going)) break;
    }
    return result;
}

void run_job(conversion_job& job) {
    batch_result result = convert_all(job);
    if (job.done) {
        vx::main_thread_queue::shared().post(
            [done = std::move(job.done), result = std::move(result)]() mutable { done(std::move(result)); });
    }
}

}  // namespace

conversion_job make_job(DEVezoVerurizurFormat format) {
    conversion_job job;
    if (const output_format* row = find_format(format)) {
        job.entry = row->entry;
        job.extension = row->extension;
    }
    job.cancelled = std::make_shared<std::atomic<bool>>(false);
    return job;
}

// Example: folder "out", source "/rec", path "/rec/a/b.vx" gives "out/a/b.vx", then extension
// "csv" gives "out/a/b.csv". For "/other/b.vx" the relative path starts with "..", so it becomes
// "out/b.vx".
vx::string output_name_for(const conversion_job& job, vx::string path) {
    if (job.output_name) return *job.output_name;
    if (job.output_dir) {
        const std::filesystem::path file(path.str());
        std::filesystem::path below = file.filename();
        if (!job.output_dir->source.empty()) {
            const std::filesystem::path relative = file.lexically_relative(job.output_dir->source);
            if (!relative.empty() && *relative.begin() != "..") below = relative;
        }
        path = (std::filesystem::path(job.output_dir->folder) / below).string();
    }
    path.remove_path_extension();
    return path.string_by_appending_path_extension(job.extension);
}

cancellation_flag start_job(conversion_job job) {
    return start_job(std::move(job), vx::serial_queue::conversion_queue());
}

cancellation_flag start_job(conversion_job job, vx::serial_queue& queue) {
    // A job not built by make_job may have no flag; one is made so the caller always gets a flag
    // that cancels the job.
    if (!job.cancelled) job.cancelled = std::make_shared<std::atomic<bool>>(false);
    cancellation_flag flag = job.cancelled;
    // The job moves into the task; the returned flag shares the same atomic with it.
    queue.async([job = std::move(job)]() mutable { run_job(job); });
    return flag;
}

}  // namespace vxfr

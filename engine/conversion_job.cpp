/*
 * Runs a batch of recordings on a serial queue. start_job queues run_job, run_job calls
 * convert_all, and convert_all opens each input in turn and calls the job's entry function through
 * convert_one. The cancellation flag is shared between the caller and the worker, and the writer's
 * progress hook reads it on every call. The first failure ends the batch, and run_job posts the
 * single batch_result to the job's done function on the main-thread queue.
 */
#include "engine/conversion_job.h"

#include "engine/vx_fopen.h"
#include "reader/error.h"
#include "support/core/main_thread_queue.h"
#include "support/core/serial_queue.h"

#include <exception>
#include <memory>
#include <utility>

namespace vx::convert {

namespace {

// Releases the input when owned_input leaves scope, even when convert_one throws, so each
// recording's handle is closed before the next one is opened.
struct input_closer {
    void operator()(std::FILE* input) const noexcept { std::fclose(input); }
};
using owned_input = std::unique_ptr<std::FILE, input_closer>;

// The writers take their console notes, columns and HDF5 compression from the thread that builds
// them; a job sets each for the time its entry functions run and leaves the queue's thread as it
// found it.
template <class T>
class thread_default_scope {
public:
    // std::exchange installs the new value and keeps the old one in saved_; the destructor puts it
    // back, so the three scopes unwind in reverse order.
    thread_default_scope(T& thread_default, T value)
        : default_(thread_default), saved_(std::exchange(thread_default, std::move(value))) {}
    ~thread_default_scope() { default_ = std::move(saved_); }
    // A copy would restore the saved value twice.
    thread_default_scope(const thread_default_scope&) = delete;
    thread_default_scope& operator=(const thread_default_scope&) = delete;

private:
    T& default_;
    T saved_;
};

// A code-0 exception would turn a failed recording into a success; no such code travels, but a
// failure must never read as one.
vxfr::error failure_code(std::int32_t code) {
    if (code <= 0 || code >= vxfr::error_code_count) return vxfr::error::platform;
    return static_cast<vxfr::error>(code);
}

// Without output_name, the output is the recording's path with its extension replaced by the job's
// extension.
std::vector<std::string> convert_one(conversion_job& job, std::FILE* input, const vx::string& path, int index) {
    const vx::string output = job.output_name ? *job.output_name : output_name_for(path, job.extension);
    // For each call, the hook posts the recording's index and fraction if a progress function
    // exists, then answers true as long as the job is not cancelled.
    const vxfr::progress_callback hook = [&job, index](double fraction) {
        if (job.progress) {
            // A copy per call: the call may run after the job is gone.
            main_thread_queue::shared().post([progress = job.progress, index, fraction] { progress(index, fraction); });
        }
        return !job.cancelled->load();
    };
    const options_t& limits = job.options;
    return job.entry(input, output, hook, job.callback_interval, job.slice, limits.file_size_limit,
                     limits.row_count_limit, limits.max_output_files);
}

batch_result convert_all(conversion_job& job) {
    batch_result result;
    // A missing entry function fails the batch before any file is opened; an empty batch with no
    // entry still succeeds with no outputs.
    if (job.entry == nullptr && !job.files.empty()) {
        result.code = vxfr::error::platform;
        result.failure = "1: Unknown output format";
        return result;
    }
    // These scopes last for the whole loop and are restored on every return path, including the
    // early failure returns.
    const thread_default_scope notes(vxfr::console_notes_by_default, job.console_notes);
    const thread_default_scope columns(vxfr::columns_by_default, job.columns);
    const thread_default_scope compression(vxfr::hdf5_compression_by_default, job.hdf5_compression);
    for (std::size_t k = 0; k < job.files.size(); ++k) {
        const vx::string& path = job.files[k];
        const owned_input input(vx::fopen(path, "rb"));
        // A failed open ends the batch, but the outputs of recordings already converted stay in
        // result.
        if (!input) {
            result.code = vxfr::error::platform;
            result.failure = vxfr::platform_exception(vxfr::error::platform, "Failed to open input file").what();
            return result;
        }
        try {
            // The index k tells the progress function which recording is reporting; each
            // recording's final names are appended in order.
            for (std::string& name : convert_one(job, input.get(), path, static_cast<int>(k))) {
                result.outputs.emplace_back(std::move(name));
            }
        } catch (const vxfr::exception& failure) {
            result.code = failure_code(failure.code());
            result.failure = failure.what();
            return result;
        } catch (const std::exception& failure) {
            result.code = vxfr::error::platform;
            // Foreign exceptions get code 1 and a "1: " prefix, so the failure text keeps its
            // "<code>: <message>" form.
            result.failure = std::string("1: ") + failure.what();
            return result;
        } catch (...) {
            result.code = vxfr::error::platform;
            result.failure = "1: Unknown failure";
            return result;
        }
    }
    return result;
}

void run_job(conversion_job& job) {
    batch_result result = convert_all(job);
    // done is moved out of the job into the posted task, so it runs on the main thread and only
    // once.
    if (job.done) {
        main_thread_queue::shared().post(
            [done = std::move(job.done), result = std::move(result)]() mutable { done(std::move(result)); });
    }
}

}  // namespace

conversion_job make_job(DEVezoVerurizurFormat format) {
    conversion_job job;
    // There is no default case: a value outside these four leaves entry null, and convert_all then
    // reports "1: Unknown output format".
    switch (format) {
    case DEVezoVerurizurFormatCSV: job.entry = vxfr::vx_to_csv; break;
    case DEVezoVerurizurFormatHDF5: job.entry = vxfr::vx_to_hdf5; break;
    case DEVezoVerurizurFormatMATLAB: job.entry = vxfr::vx_to_mat; break;
    case DEVezoVerurizurFormatNumPy: job.entry = vxfr::vx_to_npy; break;
    }
    job.extension = extension_for_format(format);
    job.cancelled = std::make_shared<std::atomic<bool>>(false);
    return job;
}

vx::string output_name_for(vx::string path, std::string_view extension) {
    path.remove_path_extension();
    return path.string_by_appending_path_extension(extension);
}

cancellation_flag start_job(conversion_job job) { return start_job(std::move(job), serial_queue::conversion_queue()); }

cancellation_flag start_job(conversion_job job, serial_queue& queue) {
    // A job not built by make_job gets a flag here, so the flag returned to the caller is never
    // null and the hook can always load it.
    if (!job.cancelled) job.cancelled = std::make_shared<std::atomic<bool>>(false);
    cancellation_flag flag = job.cancelled;
    queue.async([job = std::move(job)]() mutable { run_job(job); });
    return flag;
}

}  // namespace vx::convert

#include "cli/batch_run.h"

#include "cli/batch_progress.h"
#include "cli/column_choice.h"
#include "cli/fifo_input.h"
#include "cli/interrupt.h"
#include "cli/output_target.h"
#include "cli/progress_bar.h"
#include "cli/recording_info.h"
#include "cli/worker_limit.h"
#include "engine/batch/conversion_job.h"
#include "engine/outputs/output_plan.h"
#include "engine/writers/hdf5/h5_serial.h"
#include "support/core/error.h"
#include "support/core/main_thread_queue.h"
#include "support/core/serial_queue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace vxconvert {

namespace {

namespace fs = std::filesystem;

// The workers that convert recordings at once: the process's conversion queue, which the window
// uses too, and one more serial queue per further job.
class workers {
public:
    explicit workers(std::size_t count) {
        for (std::size_t w = 1; w < count; ++w) {
            extra_.push_back(
                std::make_unique<vx::serial_queue>("com.vardeninstruments.vxfileconverter.worker" + std::to_string(w)));
        }
    }
    std::size_t size() const { return extra_.size() + 1; }
    vx::serial_queue& operator[](std::size_t w) {
        return w == 0 ? vx::serial_queue::conversion_queue() : *extra_[w - 1];
    }

private:
    std::vector<std::unique_ptr<vx::serial_queue>> extra_;
};

unsigned default_jobs() { return std::max(1u, std::thread::hardware_concurrency()); }

std::uint64_t size_of(const std::string& path) {
    std::error_code unknown;
    const std::uintmax_t size = fs::file_size(path, unknown);
    return unknown ? 0 : size;
}

// Recordings by how they ended, for the run's summary.
struct run_tally {
    std::size_t converted = 0;
    std::size_t warned = 0;
    std::size_t failed = 0;
    std::size_t skipped = 0;
};

// One line for a run of several recordings: how many ended how, and where the outputs went.
void print_summary(const command_line& line, std::size_t recordings, const run_tally& tally) {
    std::string text = "vxconvert: " + std::to_string(recordings) + " recordings: " + std::to_string(tally.converted) +
                       " converted, " + std::to_string(tally.warned) + " with warnings, " +
                       std::to_string(tally.failed) + " failed";
    if (line.request.skip_existing) text += ", " + std::to_string(tally.skipped) + " skipped (up to date)";
    if (const std::size_t left = recordings - tally.converted - tally.warned - tally.failed - tally.skipped; left != 0)
        text += ", " + std::to_string(left) + " not converted";
    text += line.request.output_dir ? "; outputs below " + *line.request.output_dir
                                    : std::string("; outputs beside the recordings");
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Prepares the jobs, hands them to free workers and collects their results, in the thread that
// drains the main-thread queue; everything here is touched by that thread only.
class conversion_run {
public:
    conversion_run(const command_line& line, const std::vector<recording>& recordings,
                   std::optional<std::string> stream, std::size_t worker_count, exit_status& status)
        : line_(line),
          recordings_(recordings),
          stream_(std::move(stream)),
          status_(status),
          outputs_(paths_of(recordings)),
          workers_(worker_count),
          running_(workers_.size()),
          progress_(sizes_of(recordings)),
          failures_(recordings.size()),
          column_refusals_(recordings.size()),
          settled_(recordings.size(), false) {}

    const run_tally& tally() const { return tally_; }

    void run(std::FILE* notes, std::optional<progress_bar>& bar) {
        bar_ = &bar;
        notes_ = notes;
        for (;;) {
            start_on_free_workers();
            if (busy_ == 0) break;
            vx::main_thread_queue& queue = vx::main_thread_queue::shared();
            queue.wait_for_task(std::chrono::milliseconds(50));
            if (interrupted()) cancel_all();
            queue.drain();
        }
    }

private:
    struct running_job {
        std::size_t index;
        vxfr::cancellation_flag cancelled;
        std::optional<held_fifo> fifo;  // a FIFO recording, open until its conversion ends
    };

    struct failure_text {
        int code;
        std::string why;
    };

    static std::vector<std::string> paths_of(const std::vector<recording>& recordings) {
        std::vector<std::string> paths;
        for (const recording& r : recordings) paths.push_back(r.path);
        return paths;
    }

    static std::vector<std::uint64_t> sizes_of(const std::vector<recording>& recordings) {
        std::vector<std::uint64_t> sizes;
        for (const recording& r : recordings) sizes.push_back(size_of(r.path));
        return sizes;
    }

    void start_on_free_workers() {
        for (std::size_t w = 0; w < workers_.size() && !stopping_; ++w) {
            while (!running_[w] && next_ < recordings_.size() && !stopping_) {
                const std::size_t k = next_++;
                if (interrupted()) {
                    // Nothing is running to carry the cancellation: this recording reports it.
                    if (busy_ == 0) refuse(k, static_cast<int>(vxfr::error::cancelled), "12: Cancelled");
                    stopping_ = true;
                    break;
                }
                std::optional<held_fifo> fifo;
                std::optional<vxfr::conversion_job> job = prepare(k, fifo);
                if (!job) continue;
                job->done = [this, w](vxfr::batch_result result) { finished(w, std::move(result)); };
                running_[w] = running_job{k, vxfr::start_job(std::move(*job), workers_[w]), std::move(fifo)};
                ++busy_;
            }
        }
    }

    // The job for recording k, or nothing when it must not be converted (reported here). A FIFO
    // recording is held in `fifo` once its writer has come.
    std::optional<vxfr::conversion_job> prepare(std::size_t k, std::optional<held_fifo>& fifo) {
        const recording& r = recordings_[k];
        try {
            fifo = wait_for_fifo_writer(r.path);
        } catch (const fifo_wait_cancelled&) {
            stopping_ = true;
            return refuse(k, static_cast<int>(vxfr::error::cancelled), "12: Cancelled");
        }
        vxfr::conversion_job job = job_of(line_);
        job.files = {r.path};
        if (!line_.quiet) {
            job.settings.notes = [this](vxfr::note_kind kind, const std::string& text) {
                vx::main_thread_queue::shared().post([this, kind, text] { print_note(kind, text); });
            };
        }
        if (job.output_dir) job.output_dir->source = r.output_source;
        if (!line_.columns.empty()) {
            // Names differ from recording to recording, so each is resolved against its own, as
            // its conversion reads the header.
            job.settings.choose_columns = [this, k](const std::vector<std::string>& names) {
                try {
                    return resolve_columns(line_.columns, names);
                } catch (const unknown_column& failure) {
                    column_refusals_[k] = std::to_string(column_not_in_recording) + ": " + failure.what();
                    throw;
                }
            };
        }
        // Claimed here, in argument order, so that of two recordings with one output the later is
        // refused however the workers' timing falls.
        const vx::string output = vxfr::output_name_for(job, r.path);
        if (std::optional<std::string> refused = outputs_.claim(r.path, output.str())) return refuse(k, 1, *refused);
        if (stream_ && !send_standard_output_to(*stream_)) {
            // A FIFO without a reader holds the open until Ctrl-C ends it.
            if (interrupted()) return refuse(k, static_cast<int>(vxfr::error::cancelled), "12: Cancelled");
            const vxfr::platform_exception failure(vxfr::error::io_failure, "Failed to open output file");
            return refuse(k, failure.code(), failure.what());
        }
        if (bar_->has_value()) {
            job.progress = [this, k](int, double fraction) {
                progress_.update(k, fraction);
                show_progress(k);
            };
        }
        return job;
    }

    // A conversion's note, come through the main-thread queue: printed whole, apart from other
    // conversions' lines and from the bar. The account goes with the other notes, remarks to
    // standard error.
    void print_note(vxfr::note_kind kind, const std::string& text) {
        if (kind == vxfr::note_kind::account) {
            std::fputs(text.c_str(), notes_);
            return;
        }
        if (bar_->has_value()) (*bar_)->clear();
        std::fputs(text.c_str(), stderr);
    }

    std::nullopt_t refuse(std::size_t k, int code, const std::string& why) {
        ++tally_.failed;
        failures_[k] = failure_text{code, why};
        settle(k);
        return std::nullopt;
    }

    void finished(std::size_t w, vxfr::batch_result result) {
        const std::size_t k = running_[w]->index;
        running_[w].reset();
        --busy_;
        if (bar_->has_value()) (*bar_)->clear();
        std::fflush(notes_);
        for (const vxfr::converted_recording& converted : result.converted) report_end(k, converted);
        for (const vx::string& skipped : result.skipped)
            print_line(skipped.str() + ": skipped, its outputs are up to date");
        tally_.skipped += result.skipped.size();
        if (!column_refusals_[k].empty()) {
            ++tally_.failed;
            failures_[k] = failure_text{column_not_in_recording, column_refusals_[k]};
        } else if (result.code != vxfr::error::none) {
            ++tally_.failed;
            failures_[k] = failure_text{static_cast<int>(result.code), result.failure};
            if (result.code == vxfr::error::cancelled) stopping_ = true;
        }
        settle(k);
    }

    // The warning is not a note: the outputs hold less than the user would take them to (data
    // the recording holds is missing, or there is no row at all), so even -q says so.
    void report_end(std::size_t k, const vxfr::converted_recording& converted) {
        const vxfr::conversion_report& report = converted.report;
        if (!vxfr::calls_for_warning(report)) {
            ++tally_.converted;
            print_line(converted.path.str() + ": converted, " + outcome_text(report));
            return;
        }
        const std::string what = vxfr::warning_text(report);
        if (line_.strict) {
            ++tally_.failed;
            failures_[k] = failure_text{strict_warning, std::to_string(strict_warning) + ": " + what};
            return;
        }
        ++tally_.warned;
        std::fprintf(stderr, "vxconvert: %s: warning: %s\n", converted.path.c_str(), what.c_str());
        print_line(converted.path.str() + ": converted with a warning, " + outcome_text(report));
    }

    // "240 rows -> run.csv"; for a split output its first and last parts and how many.
    std::string outcome_text(const vxfr::conversion_report& report) const {
        std::string text = std::to_string(report.rows) + (report.rows == 1 ? " row -> " : " rows -> ");
        if (report.files.empty()) return text + (stream_ ? *stream_ : std::string("standard output"));
        if (report.files.size() == 1) return text + report.files.front();
        return text + report.files.front() + " ... " + report.files.back() + " (" +
               std::to_string(report.files.size()) + " files)";
    }

    // A recording's closing line, with the notes: each recording's own, named, whatever order the
    // workers finish in.
    void print_line(const std::string& text) {
        if (line_.quiet) return;
        std::fprintf(notes_, "%s\n", text.c_str());
        std::fflush(notes_);
    }

    // Recording k needs nothing more. Failures are reported in argument order, as one job at a
    // time would report them: each once every recording before it has settled.
    void settle(std::size_t k) {
        settled_[k] = true;
        progress_.finish(k);
        for (; reported_ < recordings_.size() && settled_[reported_]; ++reported_) {
            if (!failures_[reported_]) continue;
            if (bar_->has_value()) (*bar_)->clear();
            status_.fail({reported_}, recordings_[reported_].path, failures_[reported_]->code,
                         failures_[reported_]->why);
        }
    }

    void cancel_all() {
        stopping_ = true;
        for (const std::optional<running_job>& job : running_) {
            if (job) job->cancelled->store(true);
        }
    }

    // One bar for the whole run; with several recordings it names one still converting and counts
    // the finished ones.
    void show_progress(std::size_t k) {
        std::string label = recordings_[k].path;
        if (progress_.size() > 1) {
            label += " (" + std::to_string(progress_.finished()) + "/" + std::to_string(progress_.size()) + " done)";
        }
        (*bar_)->show(label, progress_.fraction());
    }

    const command_line& line_;
    const std::vector<recording>& recordings_;
    const std::optional<std::string> stream_;  // the FIFO, device or socket that -o names
    exit_status& status_;
    vxfr::output_plan outputs_;
    workers workers_;
    std::vector<std::optional<running_job>> running_;  // one per worker
    batch_progress progress_;
    std::vector<std::optional<failure_text>> failures_;  // per recording
    // Written by a conversion's worker, read once its end has come through the main-thread queue.
    std::vector<std::string> column_refusals_;
    std::vector<bool> settled_;  // per recording
    std::size_t reported_ = 0;   // failures of the recordings before it are out
    std::optional<progress_bar>* bar_ = nullptr;
    std::FILE* notes_ = nullptr;
    std::size_t next_ = 0;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    run_tally tally_;
};

}  // namespace

int convert_recordings(const command_line& line, const std::vector<recording>& recordings,
                       const std::optional<std::string>& stream, exit_status& status) {
    std::FILE* const notes = line.output_to_stdout() ? stderr : stdout;
    std::optional<progress_bar> bar;
    if (!line.quiet && isatty(STDERR_FILENO)) {
        // The notes wait in their stream's buffer while the bar is drawn, and follow it once a
        // recording is done; the bar itself goes past the buffer.
        std::setvbuf(notes, nullptr, _IOFBF, 1 << 16);
        bar.emplace(STDERR_FILENO);
    }
    const unsigned jobs = line.jobs != 0 ? line.jobs : default_jobs();
    const worker_count fit = fit_workers(std::min<std::size_t>(jobs, std::max<std::size_t>(recordings.size(), 1)),
                                         current_room(), line.request.format);
    if (!fit.lowered_because.empty() && !line.quiet) {
        // A note: every recording still converts, only fewer at a time.
        std::fprintf(stderr, "vxconvert: -j %u lowered to %zu: %s\n", jobs, fit.workers, fit.lowered_because.c_str());
    }
    const vxfr::output_format* format = vxfr::find_format(line.request.format);
    const bool through_hdf5 =
        format != nullptr && format->hdf5_inside != nullptr && format->hdf5_inside(job_of(line).settings);
    if (through_hdf5 && fit.workers > 1 && !line.quiet && vxfr::h5_calls_serialised()) {
        std::fprintf(stderr, "vxconvert: the HDF5 library is not thread-safe; its calls are made one at a time\n");
    }
    conversion_run run(line, recordings, stream, fit.workers, status);
    run.run(notes, bar);
    if (!line.quiet && recordings.size() > 1) {
        std::fflush(notes);
        print_summary(line, recordings.size(), run.tally());
    }
    return status.value();
}

}  // namespace vxconvert

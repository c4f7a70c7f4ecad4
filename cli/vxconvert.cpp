// vxconvert: converts recordings from the command line through the same batch worker as the window.

#include "cli/command_line.h"
#include "cli/input_guard.h"
#include "cli/interrupt.h"
#include "cli/output_target.h"
#include "cli/progress_bar.h"
#include "cli/recording_info.h"
#include "cli/recording_search.h"
#include "engine/conversion_job.h"
#include "engine/vx_fopen.h"
#include "reader/error.h"
#include "reader/version.h"
#include "support/core/main_thread_queue.h"
#include "support/core/owned_file.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace vxconvert;
namespace fs = std::filesystem;

constexpr int bad_command_line = 64;

int usage_failure(const std::string& why) {
    std::fprintf(stderr, "vxconvert: %s\nTry 'vxconvert --help' for more information.\n", why.c_str());
    return bad_command_line;
}

// The exit status: the code of the first failure, 0 while there is none.
class exit_status {
public:
    void fail(const std::string& path, int code, const std::string& why) {
        std::fprintf(stderr, "vxconvert: %s: %s\n", path.c_str(), why.c_str());
        std::fflush(stderr);
        if (status_ == 0) status_ = code;
    }
    int value() const { return status_; }

private:
    int status_ = 0;
};

// The recordings the paths name, in order: a file as given, a folder by its *.vx files.
std::vector<std::string> expand_paths(const std::vector<std::string>& paths, exit_status& status) {
    std::vector<std::string> recordings;
    for (const std::string& path : paths) {
        std::error_code ignored;
        if (!fs::is_directory(path, ignored)) {
            recordings.push_back(path);
            continue;
        }
        try {
            const std::vector<std::string> found = find_recordings(path);
            if (found.empty()) std::fprintf(stderr, "vxconvert: %s: no recordings (*.vx) in this folder\n", path.c_str());
            recordings.insert(recordings.end(), found.begin(), found.end());
        } catch (const fs::filesystem_error& failure) {
            status.fail(path, 1, "1: Cannot read the folder (" + failure.code().message() + ")");
        }
    }
    return recordings;
}

int print_info(const std::vector<std::string>& recordings, exit_status& status) {
    bool first = true;
    for (const std::string& path : recordings) {
        const vx::owned_file input(vx::fopen(path, "rb"));
        if (!input) {
            status.fail(path, 1, vxfr::platform_exception(vxfr::error::platform, vxfr::input_open_failure_text).what());
            continue;
        }
        try {
            const std::string text = describe_recording(input.get());
            std::printf("%sRecording:   %s\n%s", first ? "" : "\n", path.c_str(), text.c_str());
            first = false;
        } catch (const vxfr::exception& failure) {
            status.fail(path, failure.code(), failure.what());
        } catch (const std::exception& failure) {
            status.fail(path, 1, std::string("1: ") + failure.what());
        }
    }
    return status.value();
}

// Runs one batch and drains the main-thread queue until its result arrives, passing a Ctrl-C on
// to the batch's cancellation flag.
vx::convert::batch_result run_batch(vx::convert::conversion_job job) {
    std::optional<vx::convert::batch_result> result;
    job.done = [&result](vx::convert::batch_result r) { result = std::move(r); };
    const vx::convert::cancellation_flag cancel = vx::convert::start_job(std::move(job));
    vx::main_thread_queue& queue = vx::main_thread_queue::shared();
    while (!result) {
        queue.wait_for_task(std::chrono::milliseconds(50));
        if (interrupted()) cancel->store(true);
        queue.drain();
    }
    return std::move(*result);
}

// `stream`: the FIFO, device or socket that -o names, which takes the CSV as standard output would.
int convert(const command_line& line, const std::vector<std::string>& recordings,
            const std::optional<std::string>& stream, exit_status& status) {
    std::FILE* const notes = line.output_to_stdout() ? stderr : stdout;
    std::optional<progress_bar> bar;
    if (!line.quiet && isatty(STDERR_FILENO)) {
        // The notes wait in their stream's buffer while the bar is drawn, and follow it once the
        // recording is done; the bar itself goes past the buffer.
        std::setvbuf(notes, nullptr, _IOFBF, 1 << 16);
        bar.emplace(STDERR_FILENO);
    }
    catch_interrupts();

    const input_guard guard(recordings);
    for (const std::string& path : recordings) {
        if (interrupted()) {
            status.fail(path, static_cast<int>(vxfr::error::cancelled), "12: Cancelled");
            break;
        }
        vx::convert::conversion_job job = vx::convert::make_job(line.format);
        job.files = {path};
        job.settings.limits = line.options;
        job.settings.slice = line.slice;
        job.settings.console_notes = !line.quiet;
        if (line.output) job.output_name = line.output_to_stdout() ? vx::string() : vx::string(*line.output);
        const vx::string output = vx::convert::output_name_for(job, path);
        if (const std::optional<std::string> input = guard.overwritten_input(output)) {
            status.fail(path, 1, "1: Not converted: its output " + output.str() + " would write over the input " + *input);
            continue;
        }
        if (bar) job.progress = [&bar, &path](int, double fraction) { bar->show(path, fraction); };
        if (stream && !send_standard_output_to(*stream)) {
            // A FIFO without a reader holds the open until Ctrl-C ends it.
            const vxfr::platform_exception failure(vxfr::error::io_failure, "Failed to open output file");
            if (interrupted()) status.fail(path, static_cast<int>(vxfr::error::cancelled), "12: Cancelled");
            else status.fail(path, failure.code(), failure.what());
            break;
        }

        const vx::convert::batch_result result = run_batch(std::move(job));
        if (bar) bar->clear();
        std::fflush(notes);
        // Not a note: rows the user asked for are missing, so even -q says so.
        for (const vx::convert::cut_short_recording& cut : result.cut_short) {
            std::fprintf(stderr,
                         "vxconvert: %s: warning: stopped after %llu output files (--max-output-files); the rest of "
                         "the recording was not converted\n",
                         cut.path.c_str(), static_cast<unsigned long long>(cut.files));
        }
        if (result.code == vxfr::error::none) continue;
        status.fail(path, static_cast<int>(result.code), result.failure);
        if (result.code == vxfr::error::cancelled) break;
    }
    return status.value();
}

}  // namespace

int main(int argc, char** argv) {
    command_line line;
    try {
        line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const usage_error& failure) {
        return usage_failure(failure.what());
    }
    switch (line.what) {
    case action::help: std::fputs(usage_text().c_str(), stdout); return 0;
    case action::version: std::printf("vxconvert %s\n", vxfr::vx_version_string().c_str()); return 0;
    case action::info:
    case action::convert: break;
    }

    exit_status status;
    const std::vector<std::string> recordings = expand_paths(line.paths, status);
    if (line.output && recordings.size() > 1) return usage_failure("-o takes a single recording, but the folder holds several");
    if (line.what == action::info) return print_info(recordings, status);
    std::optional<std::string> stream;
    if (line.output && !line.output_to_stdout()) {
        try {
            const output_target target = find_output_target(line);
            if (target.stream) stream = target.path;
            line.output = target.stream ? "-" : target.path;
        } catch (const usage_error& failure) {
            return usage_failure(failure.what());
        }
    }
    return convert(line, recordings, stream, status);
}

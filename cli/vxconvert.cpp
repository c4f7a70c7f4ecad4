// vxconvert: converts recordings from the command line through the same batch worker as the window.

#include "cli/batch_run.h"
#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "cli/fifo_input.h"
#include "cli/interrupt.h"
#include "cli/output_target.h"
#include "cli/recording_info.h"
#include "cli/worker_limit.h"
#include "engine/batch/recording_search.h"
#include "engine/outputs/output_tree.h"
#include "reader/recording_input.h"
#include "support/core/error.h"
#include "support/core/version.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace vxconvert;
namespace fs = std::filesystem;

// Prints the reason and a pointer to --help on standard error, then returns bad_command_line, so
// every misuse of the command line ends with the same status and nothing has been converted.
int usage_failure(const std::string& why) {
    std::fprintf(stderr, "vxconvert: %s\nTry 'vxconvert --help' for more information.\n", why.c_str());
    return bad_command_line;
}

// The same file named twice (or through a folder and itself) is converted once, as first named.
class seen_files {
public:
    // Identity is the device and inode pair from stat, so one file reached under two spellings,
    // through a link, or both by name and inside a named folder counts once; emplace's second is
    // false when the pair was already seen.
    bool first_time(const std::string& path) {
        struct stat file {};
        // What cannot be looked at is left to the conversion, which reports it.
        if (::stat(path.c_str(), &file) != 0) return true;
        return seen_.emplace(file.st_dev, file.st_ino).second;
    }

private:
    // The (st_dev, st_ino) pair of each file accepted so far.
    std::set<std::pair<dev_t, ino_t>> seen_;
};

// The recordings the paths name, in order: a file as given, a folder by its *.vx files.
std::vector<recording> expand_paths(const std::vector<std::string>& paths, exit_status& status) {
    // First pass: any error from is_directory counts as "not a folder", so such a path goes on as
    // a file and its conversion or info report names the failure.
    std::vector<bool> is_folder;
    for (const std::string& path : paths) {
        std::error_code ignored;
        is_folder.push_back(fs::is_directory(path, ignored));
    }
    // Computed over all paths before the second pass, because every recording found in any folder
    // passes this answer to mirrored_source.
    const bool several_folders = std::count(is_folder.begin(), is_folder.end(), true) > 1;
    seen_files seen;
    std::vector<recording> recordings;
    for (std::size_t p = 0; p < paths.size(); ++p) {
        const std::string& path = paths[p];
        if (!is_folder[p]) {
            if (seen.first_time(path)) recordings.push_back({path, {}});
            continue;
        }
        try {
            const std::vector<std::string> found = vxfr::find_recordings(path);
            // An empty folder only warns; nothing is recorded in status, so it alone does not make
            // the exit status fail.
            if (found.empty())
                std::fprintf(stderr, "vxconvert: %s: no recordings (*.vx) in this folder\n", path.c_str());
            for (const std::string& file : found) {
                if (seen.first_time(file)) recordings.push_back({file, vxfr::mirrored_source(path, several_folders)});
            }
        } catch (const fs::filesystem_error& failure) {
            // The failure is filed at index recordings.size(), where this folder's recordings
            // would have started, with code 1, and the remaining paths are still expanded.
            status.fail({recordings.size(), false}, path, 1,
                        "1: Cannot read the folder (" + failure.code().message() + ")");
        }
    }
    return recordings;
}

// Each recording's failure is recorded in status and the loop goes on with the next; only a cancel
// stops it. The exit code is whatever status has gathered, including folder failures from
// expand_paths.
int print_info(const command_line& line, const std::vector<recording>& recordings, exit_status& status) {
    bool first = true;
    for (std::size_t k = 0; k < recordings.size(); ++k) {
        const std::string& path = recordings[k].path;
        try {
            // Checking before each wait lets an interrupt end the loop between recordings, through
            // the same cancelled path as a cancelled FIFO wait.
            if (interrupted()) throw fifo_wait_cancelled{};
            // Declared before `input`, so it is destroyed after the recording is closed.
            const std::optional<held_fifo> fifo = wait_for_fifo_writer(path);
            const vxfr::recording_input input(path);
            if (line.json) {
                std::printf("%s\n", describe_recording_json(input.get(), path).c_str());
            } else {
                const std::string text = describe_recording(input.get());
                // A blank line separates the text reports; `first` turns false only after a report
                // is printed, so recordings that fail add no separator.
                std::printf("%sRecording:   %s\n%s", first ? "" : "\n", path.c_str(), text.c_str());
            }
            first = false;
        } catch (const fifo_wait_cancelled&) {
            status.fail({k}, path, static_cast<int>(vxfr::error::cancelled), "12: Cancelled");
            break;
        } catch (const vxfr::exception& failure) {
            status.fail({k}, path, failure.code(), failure.what());
        } catch (const std::exception& failure) {
            status.fail({k}, path, 1, std::string("1: ") + failure.what());
        }
    }
    return status.value();
}

}  // namespace

int main(int argc, char** argv) {
    catch_interrupts();
    raise_open_file_limit();
    command_line line;
    try {
        line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const usage_error& failure) {
        return usage_failure(failure.what());
    }
    // Help and version print and return 0 without looking at any path; info and convert go on.
    switch (line.what) {
    case action::help: std::fputs(usage_text().c_str(), stdout); return 0;
    case action::version: std::printf("vxconvert %s\n", vxfr::vx_version_string().c_str()); return 0;
    case action::info:
    case action::convert: break;
    }

    try {
        // The output folder is checked before paths are expanded, so a bad folder fails as a usage
        // error before any recording is looked at.
        if (line.what == action::convert) check_output_folder(line);
    } catch (const usage_error& failure) {
        return usage_failure(failure.what());
    }
    exit_status status;
    const std::vector<recording> recordings = expand_paths(line.paths, status);
    // Checked only after expansion, because one named folder may turn into several recordings.
    if (line.output && recordings.size() > 1)
        return usage_failure("-o takes a single recording, but the folder holds several");
    if (line.what == action::info) return print_info(line, recordings, status);
    std::optional<std::string> stream;
    // Resolves the -o target; when it is a stream, its path is kept in `stream` and -o becomes
    // "-".
    if (line.output && !line.output_to_stdout()) {
        try {
            const output_target target = find_output_target(line);
            if (target.stream) stream = target.path;
            line.output = target.stream ? "-" : target.path;
        } catch (const usage_error& failure) {
            return usage_failure(failure.what());
        }
    }
    return convert_recordings(line, recordings, stream, status);
}

/*
 * Decides whether writing to an output name could destroy one of the batch's inputs. Each input is
 * tested two ways: the output resolves to the same file as the input, or the input carries one of
 * the part or temporary names a split conversion of that output would produce and sits in the
 * output's folder. File identity comes from std::filesystem::equivalent, so different spellings of
 * one file still match.
 */
#include "engine/outputs/input_guard.h"

#include "engine/outputs/output_files.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <utility>

namespace vxfr {

namespace fs = std::filesystem;

namespace {

// Any error reported by equivalent counts as different files, so a path that cannot be examined
// never stops a conversion.
bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code failed;
    const bool same = fs::equivalent(a, b, failed);
    return !failed && same;
}

// A bare file name lies in the current folder, so "run.csv" is compared through the folder ".".
fs::path folder_of(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// Whether `name` is one of the numbered names the driver may give the files of `output`: every
// run of digits in it is tried as the number, with its own length as the width.
bool is_numbered_name(const std::string& name, const std::string& output) {
    // For output "run.csv" and name "run-temp-02.csv", the run "02" gives number 2 and width 2,
    // and numbered_filename("run.csv", 2, 2, true) rebuilds exactly "run-temp-02.csv".
    for (std::size_t at = 0; at < name.size();) {
        if (!std::isdigit(static_cast<unsigned char>(name[at]))) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
        std::uint64_t number = 0;
        // A run too long for 64 bits fails to parse and is simply skipped.
        const auto [stop, failure] = std::from_chars(name.data() + at, name.data() + end, number);
        if (failure == std::errc{} && stop == name.data() + end) {
            // The width is the run's own length, so zero padding such as "007" is rebuilt exactly
            // rather than guessed.
            const int width = static_cast<int>(end - at);
            for (const bool temporary : {false, true}) {
                if (vxfr::numbered_filename(output, number, width, temporary) == name) return true;
            }
        }
        // The whole run is skipped, so the digits inside a run are never tried as a shorter
        // number.
        at = end;
    }
    return false;
}

}  // namespace

input_guard::input_guard(std::vector<std::string> inputs) : inputs_(std::move(inputs)) {}

std::optional<std::string> input_guard::overwritten_input(const std::string& output_name) const {
    if (output_name.empty()) return std::nullopt;
    const fs::path output(output_name);
    // Only the file name is matched against part names; the folders are compared apart, at the
    // second test.
    const std::string output_file = output.filename().string();
    std::error_code failed;
    // An error here leaves output_exists false, so only the part-name test can match.
    const bool output_exists = fs::exists(output, failed);
    for (const std::string& input : inputs_) {
        const fs::path path(input);
        if (output_exists && same_file(output, path)) return input;
        // This test needs no existing output: it covers parts that a split conversion has yet to
        // write.
        if (is_numbered_name(path.filename().string(), output_file) && same_file(folder_of(output), folder_of(path))) {
            return input;
        }
    }
    return std::nullopt;
}

}  // namespace vxfr

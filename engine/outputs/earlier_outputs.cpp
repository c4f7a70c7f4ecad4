/*
 * Finds what an earlier conversion left for `output_name`: the unsplit file itself and every
 * numbered part "STEM-DIGITS.EXT" beside it, sorted by number. up_to_date holds only when those
 * files form one complete set of a single kind and each was modified strictly after the recording.
 * remove_stale_outputs then deletes each earlier file that the new conversion did not write again.
 */
#include "engine/outputs/earlier_outputs.h"

#include "engine/outputs/output_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace vxfr {

namespace {

namespace fs = std::filesystem;

struct part {
    std::string path;
    std::uint64_t number = 0;
    // The count of digits, so "01" and "1" both give number 1 but differ here.
    std::size_t width = 0;
};

// The number of a part name "STEM-DIGITS.EXT" in the folder, or nothing.
bool read_part(std::string_view name, std::string_view stem, std::string_view extension, part& found) {
    // The size check leaves at least one character between "STEM-" and the extension, so there is
    // never an empty digit string.
    if (name.size() <= stem.size() + 1 + extension.size() || !name.starts_with(stem) || !name.ends_with(extension) ||
        name[stem.size()] != '-')
        return false;
    const std::string_view digits = name.substr(stem.size() + 1, name.size() - stem.size() - 1 - extension.size());
    // At most 19 digits: 19 nines are below 2^64, so the number cannot overflow.
    if (digits.size() > 19 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    found.number = 0;
    for (const char c : digits) found.number = found.number * 10 + static_cast<std::uint64_t>(c - '0');
    found.width = digits.size();
    return true;
}

bool is_regular(const std::string& path) {
    // Any error counts as not a regular file instead of throwing.
    std::error_code unknown;
    return fs::is_regular_file(path, unknown);
}

// Strictly later: a file written in the same tick as the recording may predate its last change.
bool modified_after(const std::string& path, const struct stat& recording) {
    struct stat output {};
    if (::stat(path.c_str(), &output) != 0) return false;
    // Seconds decide first, then nanoseconds; equal times give false.
    if (output.st_mtim.tv_sec != recording.st_mtim.tv_sec) return output.st_mtim.tv_sec > recording.st_mtim.tv_sec;
    return output.st_mtim.tv_nsec > recording.st_mtim.tv_nsec;
}

// Numbered 1 to N in order, N at least 2, each in the width of N.
bool whole_set(const std::vector<part>& parts) {
    if (parts.size() < 2) return false;
    // Twelve parts must be "01" to "12"; nine parts must be "1" to "9".
    const std::size_t width = std::to_string(parts.size()).size();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (parts[k].number != k + 1 || parts[k].width != width) return false;
    }
    return true;
}

}  // namespace

earlier_outputs find_earlier_outputs(const std::string& recording, const std::string& output_name) {
    earlier_outputs earlier;
    const bool unsplit = is_regular(output_name);
    if (unsplit) earlier.files.push_back(output_name);

    const fs::path output(output_name);
    const std::string file_name = output.filename().string();
    // The folder prefix as `output_name` spells it, so found paths match the form the writers use.
    const std::string folder_part = output_name.substr(0, output_name.size() - file_name.size());
    const vxfr::numbered_name_frame frame = vxfr::frame_of_numbered_names(file_name);
    std::vector<part> parts;
    std::error_code unreadable;
    // A folder that cannot be read ends the listing early and later returns before up_to_date is
    // set.
    for (fs::directory_iterator entry(output.parent_path().empty() ? fs::path(".") : output.parent_path(), unreadable);
         !unreadable && entry != fs::directory_iterator(); entry.increment(unreadable)) {
        part found;
        if (!read_part(entry->path().filename().string(), frame.stem, frame.extension, found)) continue;
        found.path = folder_part + entry->path().filename().string();
        if (is_regular(found.path)) parts.push_back(std::move(found));
    }
    // Ties in number are ordered by width, so "1" and "01" both stay and fail whole_set.
    std::sort(parts.begin(), parts.end(), [](const part& a, const part& b) {
        return a.number != b.number ? a.number < b.number : a.width < b.width;
    });
    for (const part& p : parts) earlier.files.push_back(p.path);

    struct stat input {};
    if (unreadable || ::stat(recording.c_str(), &input) != 0) return earlier;
    // No parts means the unsplit file must exist. Parts mean there must be no unsplit file, and
    // the parts must form a whole set.
    const bool whole = parts.empty() ? unsplit : !unsplit && whole_set(parts);
    earlier.up_to_date = whole && std::all_of(earlier.files.begin(), earlier.files.end(),
                                              [&](const std::string& file) { return modified_after(file, input); });
    return earlier;
}

void remove_stale_outputs(const earlier_outputs& earlier, const std::vector<std::string>& written) {
    for (const std::string& file : earlier.files) {
        // Matching is by exact string, so only a path spelled as in `written` is kept.
        if (std::find(written.begin(), written.end(), file) == written.end()) vxfr::vx_remove(file);
    }
}

}  // namespace vxfr

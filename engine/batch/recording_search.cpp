/*
 * Walks the folder tree below the given path and collects every regular file whose name ends in
 * ".vx" in any case, skipping dot-named entries along with whatever lies below them; the paths
 * come back sorted.
 */
#include "engine/batch/recording_search.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace vxfr {

namespace fs = std::filesystem;

namespace {

bool has_recording_suffix(std::string_view name) {
    constexpr std::string_view suffix = ".vx";
    if (name.size() < suffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    // Only the name's characters are lowercased, since the suffix is already lowercase, so
    // "Run.VX" matches.
    return std::equal(tail.begin(), tail.end(), suffix.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::vector<std::string> find_recordings(const fs::path& folder) {
    std::vector<std::string> found;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied);
    for (const fs::recursive_directory_iterator end; walk != end; ++walk) {
        const std::string name = walk->path().filename().string();
        if (name.starts_with('.')) {
            // For a dot-named folder this stops the walk from entering it, so "a/.cache/x.vx" is
            // never listed.
            walk.disable_recursion_pending();
            continue;
        }
        std::error_code ignored;  // a dangling link is simply not a recording
        if (has_recording_suffix(name) && walk->is_regular_file(ignored)) found.push_back(walk->path().string());
    }
    // Sorting makes the order independent of the order the directories list their entries in.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace vxfr

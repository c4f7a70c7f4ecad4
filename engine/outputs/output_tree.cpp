/*
 * Computes which leading part of a searched folder the output tree leaves out, and creates output
 * folders one level at a time with mkdir.
 */
#include "engine/outputs/output_tree.h"

#include <cerrno>

#include <sys/stat.h>

namespace vxfr {

namespace fs = std::filesystem;

std::string mirrored_source(const fs::path& folder, bool several_folders) {
    if (!several_folders) return folder.string();
    // "data/day1/" has an empty file name, so its parent "data/day1" is used, giving source
    // "data". "day1" alone gives ".".
    const fs::path named = folder.has_filename() ? folder : folder.parent_path();  // "day1/"
    return named.has_parent_path() ? named.parent_path().string() : std::string(".");
}

void make_folders(const fs::path& folder, std::error_code& failure) {
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        // EEXIST is accepted at every level, even for an entry that is not a folder; the check
        // after the loop catches that.
        if (::mkdir(made.c_str(), 0777) == 0 || errno == EEXIST) continue;
        failure.assign(errno, std::generic_category());
        return;
    }
    if (!fs::is_directory(folder, failure) && !failure) failure = std::make_error_code(std::errc::not_a_directory);
}

}  // namespace vxfr

#pragma once
// Finding the recordings below a folder: a folder dropped on the window or given to vxconvert.

#include <filesystem>
#include <string>
#include <vector>

namespace vxfr {

// Every file below `folder` whose name ends in ".vx" in any case, sub-folders included, sorted by
// path. Entries whose names begin with "." are skipped with everything below them; links to
// folders are not followed (a link to a recording counts); unreadable sub-folders are passed
// over. Throws std::filesystem::filesystem_error when `folder` itself cannot be read.
std::vector<std::string> find_recordings(const std::filesystem::path& folder);

}  // namespace vxfr

#pragma once
// Outputs below an output folder, in the tree their recordings had below the folders searched.

#include <filesystem>
#include <string>
#include <system_error>

namespace vxfr {

// The part of a searched folder's path that the output folder leaves out (output_folder::source).
// With one folder searched its tree goes straight into the output folder; with several, each keeps
// its own name there, so that the same names below two folders do not meet.
std::string mirrored_source(const std::filesystem::path& folder, bool several_folders);

// Creates the folder and any missing parents. Other processes (one per recording under GNU
// parallel) may create the same folders at the same moment, so a folder that appears meanwhile is
// no failure; the library's create_directories has crashed in that race.
void make_folders(const std::filesystem::path& folder, std::error_code& failure);

}  // namespace vxfr

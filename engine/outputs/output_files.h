#pragma once
// Naming and handling of output files: numbered and temporary names, and thin wrappers of the
// stdio calls the writers make on whole files.

#include "support/core/file_position.h"  // vx_ftell, vx_fseek: the reader needs them too

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vxfr {

// stem + ("-temp-" or "-") + number padded with 0 to `width` digits + "." + extension, where the
// extension follows the last "." of the file name (a "." in a folder name does not count).
std::string numbered_filename(std::string_view path, std::uint64_t number, int width, bool temporary);
// What comes before and after "-" and the number in a numbered name: the stem, and the extension
// with its "." (empty when there is none).
struct numbered_name_frame {
    std::string_view stem;
    std::string_view extension;
};
numbered_name_frame frame_of_numbered_names(std::string_view path);
// The path with its extension (see numbered_filename) replaced, or added when it has none.
std::string vx_change_extension(std::string_view path, std::string_view extension);

int vx_rename(const std::string& from, const std::string& to);
int vx_remove(const std::string& path);

// Raises code 3 when `path` exists as anything but a regular file: an output renamed over it
// would leave a plain file where a device, FIFO, socket, symbolic link or folder was.
void require_replaceable(const std::string& path);
// The same refusal for `doing` ("replacing", "writing to") the file at `path`.
void refuse_irregular(const std::string& path, const char* doing);

}  // namespace vxfr

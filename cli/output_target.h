#pragma once
// What the names given to -o and -O are on the file system. An output gets its final name by a rename,
// which would put a plain file in the place of a symbolic link, a FIFO or a device; so a link is
// followed to the name it ends at, and a FIFO, character device or socket gets the CSV written
// straight into it, as standard output does with "-o -".

#include "cli/command_line.h"

#include <string>

namespace vxconvert {

struct output_target {
    std::string path;     // the name to write, symbolic links followed; it need not exist yet
    bool stream = false;  // a FIFO, character device or socket
};

// The target of line.output (not "-"). Throws usage_error for a folder, a block device or a loop
// of links, and for a stream with a format other than CSV or with a limit.
output_target find_output_target(const command_line& line);

// Throws usage_error when -O names something other than a folder; a missing one is made later.
void check_output_folder(const command_line& line);

// Makes standard output write into the stream target: a FIFO waits here for its reader, a socket
// is connected to. False with errno set when it cannot be opened.
bool send_standard_output_to(const std::string& stream);

}  // namespace vxconvert

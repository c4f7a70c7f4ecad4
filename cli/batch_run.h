#pragma once
// vxconvert's run of many recordings: their conversions on as many workers as -j allows, their
// notes and one progress bar on the console, and their failures in argument order.

#include "cli/command_line.h"
#include "cli/exit_status.h"

#include <optional>
#include <string>
#include <vector>

namespace vxconvert {

// A recording to convert, and where -O puts its output: the tree below `output_source` is
// mirrored (empty when the recording was given itself).
struct recording {
    std::string path;
    std::string output_source;
};

// Converts the recordings as `line` asks and returns the exit status. `stream`: the FIFO, device
// or socket that -o names, which takes the CSV as standard output would.
int convert_recordings(const command_line& line, const std::vector<recording>& recordings,
                       const std::optional<std::string>& stream, exit_status& status);

}  // namespace vxconvert

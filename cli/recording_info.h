#pragma once
// The --info report: what a recording's header says, without converting it.

#include <cstdio>
#include <string>

namespace vxconvert {

// Reads the header of the recording open in `input` and describes it: version, time base,
// channels with their specifications, output columns with their formats and names, header text.
// Throws vxfr::exception as the reader does.
std::string describe_recording(std::FILE* input);

}  // namespace vxconvert

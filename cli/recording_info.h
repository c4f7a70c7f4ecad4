#pragma once
// The --info report: what a recording's header says, without converting it.

#include "support/core/owned_file.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vxconvert {

// Opens a recording to read its header; throws vxfr::platform_exception (code 1) as its
// conversion would fail.
vx::owned_file open_recording(const std::string& path);

// Reads the header of the recording open in `input` and describes it: version, time base,
// channels with their specifications, output columns with their formats and names, header text.
// Throws vxfr::exception as the reader does.
std::string describe_recording(std::FILE* input);

// The same as one JSON object on one line, for scripts: "recording" (the path as given),
// "version", "converter_version", "time_base", "info", "channels", "output", "columns" (number,
// name, format, source) and "header_text".
std::string describe_recording_json(std::FILE* input, std::string_view path);

}  // namespace vxconvert

#pragma once
// The --info report: what a recording's header says, without converting it.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vxconvert {

// Reads the header of the recording open in `input` and describes it: version, time base,
// channels with their specifications, output columns with their formats and names, header text.
// Throws vxfr::exception as the reader does.
std::string describe_recording(std::FILE* input);

// The same as one JSON object on one line, for scripts: "recording" (the path as given),
// "version", "converter_version", "time_base", "info", "channels", "output", "columns" (number,
// name, format, source) and "header_text".
std::string describe_recording_json(std::FILE* input, std::string_view path);

}  // namespace vxconvert

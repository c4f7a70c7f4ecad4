#pragma once
// What a recording is, read without converting it: its header as the reader derives it, its
// columns with the names the writers give them, and from reading its data to the end, the survey.
// vxconvert --info prints these facts as text or JSON; vxfile's info() gives them as a dict.

#include "engine/inspect/recording_survey.h"
#include "reader/reader.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vxfr {

struct column_facts {
    std::string name;    // as the writers name the column
    std::string format;  // its printf format
    std::string source;  // what the output specification takes it from: "t", "ch0[1]", ...

    bool operator==(const column_facts&) const = default;
};

struct recording_facts {
    char version = 0;
    // Time base, info byte and number, channels with their specifications, the output
    // specification and the header text.
    Reader::Header header;
    std::vector<column_facts> columns;
    recording_survey survey;
};

// Reads the header of the recording open in `input` and its data to the end. Throws
// vxfr::exception as the reader does.
recording_facts read_recording_facts(std::FILE* input);

}  // namespace vxfr

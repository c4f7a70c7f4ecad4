/*
 * Turns a data_end into text for users and scripts: ended_early splits the ends that left data out
 * unasked from whole and slice, describe renders the end as a sentence clause from at_byte plus
 * the fields its kind uses, and kind_name gives the enumerator's name.
 */
#include "reader/data_end.h"

namespace vxfr {

// Only whole and slice count as complete; file_limit counts as early too.
bool ended_early(const data_end& end) { return end.how != data_end::kind::whole && end.how != data_end::kind::slice; }

std::string describe(const data_end& end) {
    const std::string at = std::to_string(end.at_byte);
    switch (end.how) {
    case data_end::kind::whole: return "the data ends with the file";
    case data_end::kind::cut_in_chunk:
        // chunk_end is set only when the chunk's header was whole, so without it the cut fell
        // inside that header.
        if (end.chunk_end)
            return "the file ends inside a chunk at byte " + at + " of " + std::to_string(*end.chunk_end);
        return "the file ends inside a chunk header at byte " + at;
    case data_end::kind::unlisted_channel:
        return "the chunk at byte " + at + " is for channel " + std::to_string(end.channel) +
               ", which the header does not list; the data ends there";
    case data_end::kind::malformed_message:
        return "the message at byte " + at + " cannot be read (" + end.reason + "); the data ends there";
    case data_end::kind::file_limit:
        return "stopped after " + std::to_string(end.files) +
               " output files (--max-output-files); the rest of the recording was not converted";
    case data_end::kind::slice: return "the slice ends before the data";
    }
    // Reached only by a value outside the listed enumerators.
    return {};
}

const char* kind_name(data_end::kind how) {
    switch (how) {
    case data_end::kind::whole: return "whole";
    case data_end::kind::cut_in_chunk: return "cut_in_chunk";
    case data_end::kind::unlisted_channel: return "unlisted_channel";
    case data_end::kind::malformed_message: return "malformed_message";
    case data_end::kind::file_limit: return "file_limit";
    case data_end::kind::slice: return "slice";
    }
    return "?";
}

}  // namespace vxfr

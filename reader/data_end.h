#pragma once
// How the data of a conversion ended. The rows before an early end stand as they were written,
// so the end is all that tells a user that a recording was cut, damaged or not converted whole.

#include <cstdint>
#include <optional>
#include <string>

namespace vxfr {

struct data_end {
    enum class kind {
        whole,              // the file ended between two chunks
        cut_in_chunk,       // the file ends inside a chunk or its header
        unlisted_channel,   // a chunk for a channel the header does not list
        malformed_message,  // a version-2 message that cannot be taken apart
        file_limit,         // the most output files allowed were written
        slice,              // the slice asked for ended before the data
    };

    kind how = kind::whole;
    // Where the data stopped in the input: the cut, or the start of the chunk or message that
    // ended it.
    std::uint64_t at_byte = 0;
    // cut_in_chunk: where the cut chunk would have ended, when its header was whole.
    std::optional<std::uint64_t> chunk_end;
    // unlisted_channel: the channel's number.
    std::int64_t channel = 0;
    // malformed_message: why it cannot be read ("<code>: <message>").
    std::string reason;
    // file_limit: the files written.
    std::uint64_t files = 0;
};

// Whether data the recording holds was left out without the user asking for it.
bool ended_early(const data_end& end);

// The kind as scripts see it: "whole", "cut_in_chunk", ...; the enumerator's name.
const char* kind_name(data_end::kind how);

// The end as a clause of a sentence: "the file ends inside a chunk at byte 5640 of 5656".
std::string describe(const data_end& end);

}  // namespace vxfr

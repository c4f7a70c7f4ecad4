#pragma once
// The text format of `vxgen describe`: one setting per line, a keyword and its value.
//
//   # a comment; blank lines are skipped; a trailing "\r" is ignored
//   version 3                 one character: 1 to 4 (any other is written as given); default 3
//   magic VX                  the first bytes, written as given; default VX
//   info_byte 7               0..255
//   info_number -1            versions 1 and 2 keep the low 16 bits
//   time_step 0.001
//   start_time 1773480413
//   time_offset 0.25          not stored by version 1
//   record <u8,0xA5:s24:z32   the record spec shared by all channels
//   channel 0 1.5 *1e-6:*0.5  number, constant, then the processing spec (may be empty);
//                             one line per channel, in header order
//   output {t:.6f},{ch0[0]}
//   text % Acquired 2026-03-14 09:26:53
//                             one line of header text; each gets "\r\n" appended
//   chunk_bytes 64            payload bytes per chunk; default 4096
//   header_length 12          override the length field of versions 3 and 4
//   truncate_at 100           cut the finished file to this many bytes
//   data 0 165 -42 7          one record of channel 0: one value per field of the record spec;
//                             "-" stands for a marker's value (0 for any other field)
//
// The text values (magic, record, output, text and the processing spec) are everything after the
// single space that follows the keyword (or the constant), so they may hold spaces. Values go by
// field type: unsigned integers for b, p and u, signed integers for s and z (both with 0x and
// leading-0 octal), decimal floating point for f32 and f64; a value that does not fit its field
// is an error, but a marker field takes whatever value is given, to describe a damaged record.
// Each channel's records are packed into one payload, cut into chunks of chunk_bytes, and the
// chunks of the channels are interleaved in turn, in the order the channels first appear in
// data lines.

#include "tools/vxgen/vxgen.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace vxgen {

class description_error : public std::runtime_error {
public:
    description_error(std::size_t line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line), message_(message) {}
    std::size_t line() const { return line_; }
    const std::string& message() const { return message_; }

private:
    std::size_t line_;
    std::string message_;
};

// Throws description_error naming the first line it cannot take.
recording parse_description(std::string_view text);

}  // namespace vxgen

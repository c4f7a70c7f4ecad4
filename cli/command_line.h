#pragma once
// What vxconvert was asked to do, read from its arguments.

#include "cli/column_choice.h"
#include "engine/batch/batch_request.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vxconvert {

// What "-" among the paths stands for: the conversion opens standard input by this name, as any
// other recording, and messages name it so.
inline constexpr const char* standard_input_path = "/dev/stdin";

enum class action { convert, info, help, version };

struct command_line {
    action what = action::convert;
    // The format and what every conversion is asked for, as the engine takes it; an option at its
    // default value is not set, so that it fits every format.
    vxfr::batch_request request;
    // -o: the one recording's output name; "-" sends the rows to standard output.
    std::optional<std::string> output;
    bool quiet = false;
    bool strict = false;              // a recording whose data ended early fails
    std::vector<std::string> paths;   // recordings and folders, in the order given; "-" as below
    unsigned jobs = 0;                // recordings converted at the same time; 0 = one per core
    std::vector<column_ref> columns;  // empty: every column of the output specification
    bool json = false;                // --info as one JSON object per recording

    bool output_to_stdout() const { return output == "-"; }
};

// A command line that cannot be run; what() says why in one line.
class usage_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. Throws usage_error.
command_line parse_command_line(const std::vector<std::string>& arguments);

// The parts of an option value, exposed for their own tests. Each throws usage_error naming
// `option` when the text is not a valid value.
std::uint64_t parse_count(std::string_view text, std::string_view option);
std::uint64_t parse_byte_size(std::string_view text, std::string_view option);  // suffixes k, M, G
unsigned parse_jobs(std::string_view text);
unsigned parse_compression_level(std::string_view text);
vxfr::mat_version parse_mat_version(std::string_view text);
vxfr::parquet_codec parse_parquet_compression(std::string_view text);
vxfr::slice parse_slice(std::string_view text);
vxfr::time_range parse_time_range(std::string_view text);
vxfr::csv_header parse_csv_header(std::string_view text);
char parse_csv_delimiter(std::string_view text);  // ",", ";", "tab" or a tab itself
bool parse_line_ending(std::string_view text);    // true: CR LF
vxfr::time_format parse_time_format(std::string_view text);
DEVezoVerurizurFormat parse_format(std::string_view text);

// The job the line asks for, its recordings still to be filled in; throws usage_error when its
// options do not fit the format.
vxfr::conversion_job job_of(const command_line& line);

// The text of --help.
std::string usage_text();

}  // namespace vxconvert

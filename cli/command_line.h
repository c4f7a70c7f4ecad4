#pragma once
// What vxconvert was asked to do, read from its arguments.

#include "cli/column_choice.h"
#include "engine/conversion/conversion_settings.h"
#include "engine/writers/output_format.h"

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
    DEVezoVerurizurFormat format = DEVezoVerurizurFormatCSV;
    // -o: the one recording's output name; "-" sends CSV to standard output.
    std::optional<std::string> output;
    vx::convert::options_t options;
    bool limits_given = false;  // any of the three limit options, even with its default value
    vxfr::slice slice;
    std::optional<vxfr::time_range> time_range;
    vxfr::csv_dialect csv;  // not the default: only with -f csv
    vxfr::time_format time_format = vxfr::time_format::seconds;
    bool quiet = false;
    bool strict = false;             // a recording whose data ended early fails
    bool skip_existing = false;      // a recording whose outputs are up to date is left out
    std::vector<std::string> paths;  // recordings and folders, in the order given; "-" as below
    // -O: outputs go below this folder instead of beside their recordings.
    std::optional<std::string> output_dir;
    unsigned jobs = 0;                                       // recordings converted at the same time; 0 = one per core
    std::vector<column_ref> columns;                         // empty: every column of the output specification
    unsigned hdf5_compression = 0;                           // deflate level; 0 = the plain layout
    bool json = false;                                       // --info as one JSON object per recording
    std::optional<vxfr::parquet_codec> parquet_compression;  // given: only with -f parquet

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

// The text of --help.
std::string usage_text();

}  // namespace vxconvert

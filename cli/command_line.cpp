/*
 * Parses vxconvert's arguments into a command_line. A table of options maps each short and long
 * spelling to a setter that fills either the batch request or the line's own fields, while --help,
 * --version and --info only set flags in requests. parse_command_line reads every argument first
 * and then picks the action. For anything other than help or version, it checks the option
 * combinations and builds the conversion job once through job_of, so a setting the chosen format
 * refuses becomes a usage_error before any work starts. The parse_ helpers turn each option's text
 * into its value and throw usage_error naming the option.
 */
#include "cli/command_line.h"

#include "engine/conversion/row_slice.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <span>
#include <variant>

namespace vxconvert {

namespace {

// One row of the options table. apply is null for --info, --help and --version, which the
// file-level apply() handles by long name before it would call the pointer.
struct option {
    char short_name;  // 0 when there is none
    std::string_view long_name;
    bool takes_value;
    // `spelled` is the option as typed, such as "-o" or "--output", and is used only in error
    // messages.
    void (*apply)(command_line& line, std::string_view value, std::string_view spelled);
};

// What the flags ask for beyond the conversion settings; --help and --version win over the rest.
struct requests {
    bool help = false;
    bool version = false;
    bool info = false;
};

// The first CSV option creates the dialect with its defaults, and later CSV options change that
// same dialect; check_combinations drops it again if it ends equal to the defaults.
vxfr::csv_dialect& csv_of(command_line& line) {
    return line.request.csv ? *line.request.csv : line.request.csv.emplace();
}

// Gives, for each setting a format may refuse, the options the user would have written, so
// refusals from job_for speak in command-line terms.
std::string option_words(vxfr::format_option option) {
    switch (option) {
    case vxfr::format_option::csv_dialect: return "--csv-header, --csv-delimiter, --decimal-comma and --line-ending";
    case vxfr::format_option::hdf5_compression: return "--hdf5-compression";
    case vxfr::format_option::mat_version: return "--mat-version";
    case vxfr::format_option::parquet_codec: return "--parquet-compression";
    case vxfr::format_option::standard_output: return "-o -";
    }
    return {};
}

// The three texts job_for is given for its messages: the options behind a setting, those options
// followed by a value, and the -f option naming a format.
const vxfr::option_spelling spelling{
    option_words,
    [](vxfr::format_option option, std::string_view value) { return option_words(option) + " " + std::string(value); },
    [](const vxfr::output_format& row) { return "-f " + std::string(row.name); },
};

// Each setter assigns its field, so an option given twice keeps its last value; find_long and
// find_short scan this table in order.
const option options[] = {
    {'f', "format", true,
     [](command_line& l, std::string_view v, std::string_view) { l.request.format = parse_format(v); }},
    {'o', "output", true,
     [](command_line& l, std::string_view v, std::string_view spelled) {
         // Reached by "--output=" or "-o ''"; an empty name is refused rather than left to fail
         // later.
         if (v.empty()) throw usage_error("option '" + std::string(spelled) + "' needs a file name");
         l.output = std::string(v);
     }},
    {0, "file-size-limit", true,
     [](command_line& l, std::string_view v, std::string_view s) {
         // Giving any of the three limits, even as 0, sets limits_given, which records only that a
         // limit option appeared.
         l.request.limits.file_size_limit = parse_byte_size(v, s);
         l.request.limits_given = true;
     }},
    {0, "row-count-limit", true,
     [](command_line& l, std::string_view v, std::string_view s) {
         l.request.limits.row_count_limit = parse_count(v, s);
         l.request.limits_given = true;
     }},
    {0, "max-output-files", true,
     [](command_line& l, std::string_view v, std::string_view s) {
         l.request.limits.max_output_files = parse_count(v, s);
         l.request.limits_given = true;
     }},
    {0, "slice", true, [](command_line& l, std::string_view v, std::string_view) { l.request.slice = parse_slice(v); }},
    {0, "time-range", true,
     [](command_line& l, std::string_view v, std::string_view) { l.request.time_range = parse_time_range(v); }},
    {0, "time-format", true,
     [](command_line& l, std::string_view v, std::string_view) { l.request.time_format = parse_time_format(v); }},
    {0, "csv-header", true,
     [](command_line& l, std::string_view v, std::string_view) { csv_of(l).header = parse_csv_header(v); }},
    {0, "csv-delimiter", true,
     [](command_line& l, std::string_view v, std::string_view) { csv_of(l).delimiter = parse_csv_delimiter(v); }},
    {0, "decimal-comma", false,
     [](command_line& l, std::string_view, std::string_view) { csv_of(l).decimal_comma = true; }},
    {0, "line-ending", true,
     [](command_line& l, std::string_view v, std::string_view) { csv_of(l).crlf = parse_line_ending(v); }},
    {0, "info", false, nullptr},
    {0, "json", false, [](command_line& l, std::string_view, std::string_view) { l.json = true; }},
    {'O', "output-dir", true,
     [](command_line& l, std::string_view v, std::string_view spelled) {
         if (v.empty()) throw usage_error("option '" + std::string(spelled) + "' needs a folder");
         l.request.output_dir = std::string(v);
     }},
    {'j', "jobs", true, [](command_line& l, std::string_view v, std::string_view) { l.jobs = parse_jobs(v); }},
    {0, "columns", true, [](command_line& l, std::string_view v, std::string_view) { l.columns = parse_columns(v); }},
    {0, "hdf5-compression", true,
     [](command_line& l, std::string_view v, std::string_view) {
         l.request.hdf5_compression = parse_compression_level(v);
     }},
    {0, "mat-version", true,
     [](command_line& l, std::string_view v, std::string_view) { l.request.mat_version = parse_mat_version(v); }},
    {0, "parquet-compression", true,
     [](command_line& l, std::string_view v, std::string_view) {
         l.request.parquet_compression = parse_parquet_compression(v);
     }},
    {'q', "quiet", false, [](command_line& l, std::string_view, std::string_view) { l.quiet = true; }},
    {0, "strict", false, [](command_line& l, std::string_view, std::string_view) { l.strict = true; }},
    {0, "skip-existing", false,
     [](command_line& l, std::string_view, std::string_view) { l.request.skip_existing = true; }},
    {'h', "help", false, nullptr},
    {0, "version", false, nullptr},
};

// Compares the whole name after "--", so abbreviated long options are unknown.
const option* find_long(std::string_view name) {
    for (const option& o : options) {
        if (o.long_name == name) return &o;
    }
    return nullptr;
}

// Rows without a short name hold 0 and are skipped, so a NUL character in a cluster never matches
// one of them.
const option* find_short(char name) {
    for (const option& o : options) {
        if (o.short_name != 0 && o.short_name == name) return &o;
    }
    return nullptr;
}

// The flag options are told apart by long name because their apply pointer is null; every other
// option goes to its setter with its value, or with {} when it takes none.
void apply(const option& o, command_line& line, requests& asked, std::string_view value, std::string_view spelled) {
    if (o.long_name == "help")
        asked.help = true;
    else if (o.long_name == "version")
        asked.version = true;
    else if (o.long_name == "info")
        asked.info = true;
    else
        o.apply(line, value, spelled);
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Digits only: no sign, no space, no base prefix. False on overflow.
bool read_decimal(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return false;
    const char* const end = text.data() + text.size();
    // from_chars for an unsigned type with base 10 accepts no sign and skips no blanks, and
    // overflow sets an error code rather than wrapping.
    const auto [stop, failure] = std::from_chars(text.data(), end, value, 10);
    // Trailing text stops the parse early, so "12abc" leaves stop short of end and is refused.
    return failure == std::errc{} && stop == end;
}

// One text of every format, in the table's order: "csv, hdf5, mat or npy". The format `marked`
// is followed by " (default)".
std::string listed(std::string_view vxfr::output_format::*text,
                   std::optional<DEVezoVerurizurFormat> marked = std::nullopt) {
    // `text` selects which member of each table row is listed, the name or the description, so one
    // function builds both the -f list and the help's format list.
    const std::span<const vxfr::output_format> formats = vxfr::output_formats();
    std::string list;
    for (std::size_t k = 0; k < formats.size(); ++k) {
        // A separator goes before each format after the first: ", " in general and " or " before
        // the last, so two formats read "a or b".
        if (k > 0) list += k + 1 == formats.size() ? " or " : ", ";
        list += formats[k].*text;
        // An empty `marked` never equals a format's value, so with no default given no entry is
        // marked.
        if (formats[k].value == marked) list += " (default)";
    }
    return list;
}

}  // namespace

// Used for the limits and the --slice parts; 0 passes here, and callers that forbid it check for
// it themselves.
std::uint64_t parse_count(std::string_view text, std::string_view option) {
    std::uint64_t value = 0;
    if (!read_decimal(text, value)) throw usage_error("invalid number " + quoted(text) + " for " + std::string(option));
    return value;
}

std::uint64_t parse_byte_size(std::string_view text, std::string_view option) {
    std::uint64_t unit = 1;
    std::string_view digits = text;
    if (!digits.empty()) {
        // A final k, M or G in either case multiplies by 1024, 1024² or 1024³: "4k" gives 4096 and
        // "2G" gives 2147483648. Any other final letter stays in the digits, and read_decimal
        // refuses it.
        switch (digits.back()) {
        case 'k':
        case 'K': unit = std::uint64_t{1} << 10; break;
        case 'm':
        case 'M': unit = std::uint64_t{1} << 20; break;
        case 'g':
        case 'G': unit = std::uint64_t{1} << 30; break;
        default: break;
        }
        // Only a recognised suffix is removed; "k" alone leaves no digits and is refused.
        if (unit != 1) digits.remove_suffix(1);
    }
    std::uint64_t value = 0;
    // The division refuses any value whose product would wrap. With G the limit is (2^64-1)/2^30 =
    // 17179869183, so "17179869184G" is refused even though its digits parse.
    if (!read_decimal(digits, value) || value > std::numeric_limits<std::uint64_t>::max() / unit) {
        throw usage_error("invalid size " + quoted(text) + " for " + std::string(option) +
                          " (bytes, or a number with k, M or G)");
    }
    return value * unit;
}

unsigned parse_jobs(std::string_view text) {
    std::uint64_t jobs = 0;
    // More workers than this only queue behind each other for the disk.
    if (!read_decimal(text, jobs) || jobs == 0 || jobs > 1024) {
        throw usage_error("invalid number " + quoted(text) + " for --jobs (1 to 1024)");
    }
    // The cast cannot truncate, because jobs was checked to be at most 1024.
    return static_cast<unsigned>(jobs);
}

unsigned parse_compression_level(std::string_view text) {
    std::uint64_t level = 0;
    // 0 passes here; check_combinations later treats level 0 as the default and drops it.
    if (!read_decimal(text, level) || level > 9) {
        throw usage_error("invalid level " + quoted(text) + " for --hdf5-compression (0 to 9)");
    }
    return static_cast<unsigned>(level);
}

vxfr::mat_version parse_mat_version(std::string_view text) {
    if (const std::optional<vxfr::mat_version> version = vxfr::mat_version_named(text)) return *version;
    throw usage_error("invalid version " + quoted(text) + " for --mat-version (5 or 7.3)");
}

vxfr::parquet_codec parse_parquet_compression(std::string_view text) {
    if (const std::optional<vxfr::parquet_codec> codec = vxfr::parquet_codec_named(text)) return *codec;
    throw usage_error("invalid compression " + quoted(text) + " for --parquet-compression (zstd or none)");
}

vxfr::slice parse_slice(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t colon = text.find(':', from);
        // Splits at every colon and keeps empty parts: "::2" gives "", "" and "2", while "5" gives
        // one part and is refused below, as is "1:2:3:4".
        parts.push_back(text.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
        if (colon == std::string_view::npos) break;
        from = colon + 1;
    }
    if (parts.size() < 2 || parts.size() > 3) {
        throw usage_error("invalid slice " + quoted(text) + " for --slice (START:STOP:STEP, any part may be empty)");
    }
    // An empty start means 0, an empty stop means no end, and an empty or absent step means 1, so
    // "100:200" gives start 100, stop 200 and step 1.
    const std::uint64_t start = parts[0].empty() ? 0 : parse_count(parts[0], "--slice");
    const std::optional<std::uint64_t> stop =
        parts[1].empty() ? std::nullopt : std::optional(parse_count(parts[1], "--slice"));
    const std::uint64_t step = parts.size() < 3 || parts[2].empty() ? 1 : parse_count(parts[2], "--slice");
    // parse_count accepts 0, so a zero step has to be refused here.
    if (step == 0) throw usage_error("the step of --slice must be at least 1");
    return vxfr::slice_of_rows(start, stop, step);
}

vxfr::time_range parse_time_range(std::string_view text) {
    // The qualified name calls the vxfr parser, not this function; its empty result means the text
    // did not parse.
    if (std::optional<vxfr::time_range> range = vxfr::parse_time_range(text)) return *range;
    throw usage_error("invalid time range " + quoted(text) +
                      " for --time-range (START:STOP, each seconds from the start or an ISO 8601 date-time, either "
                      "may be empty)");
}

vxfr::csv_header parse_csv_header(std::string_view text) {
    if (const std::optional<vxfr::csv_header> header = vxfr::csv_header_named(text)) return *header;
    throw usage_error("invalid header " + quoted(text) + " for --csv-header (verbatim, names or none)");
}

char parse_csv_delimiter(std::string_view text) {
    if (const std::optional<char> delimiter = vxfr::csv_delimiter_named(text)) return *delimiter;
    throw usage_error("invalid delimiter " + quoted(text) + " for --csv-delimiter (',', ';' or tab)");
}

bool parse_line_ending(std::string_view text) {
    if (const std::optional<bool> crlf = vxfr::crlf_named(text)) return *crlf;
    throw usage_error("invalid line ending " + quoted(text) + " for --line-ending (crlf or lf)");
}

vxfr::time_format parse_time_format(std::string_view text) {
    // An exact, case-sensitive match: "ISO" is refused.
    if (text == "seconds") return vxfr::time_format::seconds;
    if (text == "iso") return vxfr::time_format::iso;
    throw usage_error("invalid time format " + quoted(text) + " for --time-format (seconds or iso)");
}

DEVezoVerurizurFormat parse_format(std::string_view text) {
    for (const vxfr::output_format& format : vxfr::output_formats()) {
        // Exact match against each table name; on failure, the message lists every name in table
        // order.
        if (format.name == text) return format.value;
    }
    throw usage_error("unknown format " + quoted(text) + " (" + listed(&vxfr::output_format::name) + ")");
}

namespace {

// Reads every argument into the line and the flags, checking each option's own value only.
void read_arguments(const std::vector<std::string>& arguments, command_line& line, requests& asked) {
    // After "--" every argument is a path, even "-" and "-x", and "-" is then not read as standard
    // input.
    bool only_paths = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // An argument shorter than two characters or not starting with '-' is a path, so "-" on
        // its own reaches here and becomes standard_input_path.
        if (only_paths || argument.size() < 2 || argument[0] != '-') {
            line.paths.emplace_back(argument == "-" && !only_paths ? standard_input_path : argument);
            continue;
        }
        if (argument == "--") {
            only_paths = true;
            continue;
        }
        // The value is taken from the same argument when it is attached there. Otherwise the next
        // argument is consumed by advancing i, even if it starts with '-', so "-o -" and
        // "--columns -1" take "-" and "-1" as values.
        const auto take_value = [&](const option& found, std::string_view spelled,
                                    std::optional<std::string_view> attached) {
            if (!attached) {
                if (i + 1 == arguments.size()) throw usage_error("option " + quoted(spelled) + " needs a value");
                attached = arguments[++i];
            }
            apply(found, line, asked, *attached, spelled);
        };
        if (argument.starts_with("--")) {
            // Only the first '=' splits the argument, so "--columns=a=b" gets the value "a=b" and
            // "--output=" gets an empty value.
            const std::size_t equals = argument.find('=');
            const std::string_view spelled = argument.substr(0, equals);
            const option* found = find_long(spelled.substr(2));
            if (found == nullptr) throw usage_error("unknown option " + quoted(spelled));
            std::optional<std::string_view> attached;  // --name=value
            if (equals != std::string_view::npos) attached = argument.substr(equals + 1);
            if (found->takes_value) {
                take_value(*found, spelled, attached);
            } else {
                // A flag written as "--quiet=1" is refused rather than its value being ignored.
                if (attached) throw usage_error("option " + quoted(spelled) + " takes no value");
                apply(*found, line, asked, {}, spelled);
            }
            continue;
        }
        // Short options cluster: "-qj2" is "-q -j 2"; one that takes a value takes the rest.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const std::string spelled = std::string("-") + argument[at];
            const option* found = find_short(argument[at]);
            if (found == nullptr) throw usage_error("unknown option " + quoted(spelled));
            // An option that takes a value consumes the rest of the cluster, as in "-j4"; if it is
            // the cluster's last character, the next argument becomes its value. break ends the
            // cluster because its remaining characters were that value.
            if (found->takes_value) {
                std::optional<std::string_view> attached;  // -xvalue
                if (at + 1 < argument.size()) attached = argument.substr(at + 1);
                take_value(*found, spelled, attached);
                break;
            }
            apply(*found, line, asked, {}, spelled);
        }
    }
}

// Refuses options that cannot go together; those that depend on the format, the engine decides.
void check_combinations(command_line& line) {
    // An option at its default value asks for nothing the format must take.
    if (line.request.hdf5_compression == 0u) line.request.hdf5_compression.reset();
    // Restating a default, such as "--mat-version 5", thus leaves nothing for a format to refuse.
    // The same holds for CSV options that end equal to the default dialect.
    if (line.request.mat_version == vxfr::mat_version::level5) line.request.mat_version.reset();
    if (line.request.csv == vxfr::csv_dialect{}) line.request.csv.reset();

    // Help and version returned before this point, so this refuses --json only with a conversion.
    if (line.json && line.what != action::info) throw usage_error("--json goes with --info");
    if (line.paths.empty()) throw usage_error("no recording given");
    if (line.output && line.request.output_dir) throw usage_error("-o and -O cannot be used together");
    // Only a conversion needs -o for standard input; --info accepts "-" without it.
    if (line.what == action::convert && !line.output &&
        std::find(line.paths.begin(), line.paths.end(), standard_input_path) != line.paths.end()) {
        throw usage_error("a recording from standard input (-) needs -o");
    }
    if (line.request.csv) {
        if (const std::optional<std::string> conflict = vxfr::dialect_conflict(*line.request.csv)) {
            // Every dialect conflict is reported under --decimal-comma, whichever CSV options
            // caused it.
            throw usage_error("--decimal-comma: " + *conflict);
        }
    }
    if (line.output) {
        // Checked after the -o/-O clash, so "-o x a b" reports the recording count.
        if (line.paths.size() > 1) throw usage_error("-o takes a single recording");
        if (line.output_to_stdout() && line.request.skip_existing) {
            throw usage_error("--skip-existing needs output files, not standard output (-o -)");
        }
    }
    // The job built here is discarded; the call is made for the usage_error it throws when the
    // request and format do not fit.
    job_of(line);
}

}  // namespace

command_line parse_command_line(const std::vector<std::string>& arguments) {
    command_line line;
    requests asked;
    // All arguments are read before the action is chosen, so an unknown option or a bad option
    // value fails even alongside --help.
    read_arguments(arguments, line, asked);
    // Help wins over version, and version over info, whatever their order; with none given,
    // line.what keeps its default.
    if (asked.help)
        line.what = action::help;
    else if (asked.version)
        line.what = action::version;
    else if (asked.info)
        line.what = action::info;
    // Help and version skip every combination check, so "vxconvert --help" needs no recording.
    if (line.what == action::help || line.what == action::version) return line;

    check_combinations(line);
    return line;
}

vxfr::conversion_job job_of(const command_line& line) {
    vxfr::batch_request request = line.request;
    // "-o -" becomes an empty output string in the request, and any other -o name is passed on as
    // given; without -o the request's output is left untouched.
    if (line.output) request.output = line.output_to_stdout() ? std::string() : *line.output;
    std::variant<vxfr::conversion_job, std::string> job = vxfr::job_for(request, spelling);
    // A refusal from job_for arrives as text, already worded through spelling, and becomes a
    // usage_error unchanged.
    if (std::string* refused = std::get_if<std::string>(&job)) throw usage_error(*refused);
    return std::get<vxfr::conversion_job>(std::move(job));
}

std::string usage_text() {
    // The format list, with the default marked, comes from the format table through listed, so the
    // help follows the table's order and names.
    return R"(Usage: vxconvert [options] PATH...
Converts .vx recordings into )" +
           listed(&vxfr::output_format::description) + R"( files.

  PATH                        a recording, or a folder searched recursively for *.vx (any case;
                              hidden entries skipped, links to folders not followed); "-" reads
                              the recording from standard input (with -o); a pipe or FIFO is
                              read as it comes
  -f, --format FMT            )" +
           listed(&vxfr::output_format::name, vxfr::batch_request{}.format) + R"(
  -o, --output FILE           output name, only with a single recording; "-" writes CSV to
                              standard output (no limits apply then); a symbolic link is
                              followed; a FIFO, character device or socket takes the CSV
                              straight in (no limits may be given then)
      --file-size-limit N     bytes per output file, 0 = none; suffixes k, M, G (powers of 1024)
      --row-count-limit N     rows per output file, 0 = none
      --max-output-files N    output files per recording, default 1000, 0 = none
      --slice START:STOP:STEP rows to write, as a NumPy slice of the rows: 0-based, STOP not
                              included, empty when STOP <= START; any part may be empty ("::2"
                              writes the 1st, 3rd, 5th ... row, "100:200" rows 100 to 199)
      --time-range START:STOP rows by the time column: seconds from the recording's start
                              ("10:20.5") or ISO 8601 date-times ("2026-03-14T09:30:00Z",
                              an offset, or local time without one); STOP not included,
                              either may be empty; with --slice only rows both select
      --time-format F         seconds (default) or iso: CSV time columns as ISO 8601 UTC
                              date-times; HDF5, Parquet and the .npy text gain "start"
      --csv-header H          verbatim (default: the recording's header text), names (one
                              line of column names) or none
      --csv-delimiter D       , (default, followed by a space), ; or tab
      --decimal-comma         a comma for the decimal point (not with the , delimiter)
      --line-ending E         crlf (default) or lf
  -O, --output-dir DIR        write the outputs below DIR instead of beside the recordings; the
                              tree below a folder argument is mirrored in DIR, below
                              DIR/NAME when several folders are given
  -j, --jobs N                recordings converted at the same time, default one per core
      --columns LIST          write only these columns, in this order: names as in the names
                              line, or numbers from 1 ("Time,Load" or "1,3")
      --hdf5-compression N    deflate level 0 to 9 for -f hdf5 and MAT 7.3, with the shuffle
                              filter; default 0 (no compression)
      --mat-version V         5 (default): MAT Level 5, split at 1.5 GiB; 7.3: one HDF5-based
                              .mat file of any size
      --parquet-compression CODEC
                              zstd or none, for -f parquet; default zstd
      --info                  print each recording's header, rows, start, end and how its data
                              ends (read to the end) instead of converting
      --json                  with --info: one JSON object per recording, one per line
  -q, --quiet                 no progress bar and no notes; errors and warnings still appear
      --strict                a recording that warns (its data ends early: a cut or damaged
                              file, or the file limit reached with rows left; or no row is
                              written) fails with status 65 instead; its outputs stay
      --skip-existing         leave out a recording whose outputs all exist and are newer than
                              it: its one output, or every part of a split one (NAME-1.EXT to
                              NAME-N.EXT, without a gap); outputs whose data ended early never
                              are; one converted again loses the earlier parts its new outputs
                              do not replace
  -h, --help                  print this help
      --version               print the version

Without -o or -O each output goes beside its recording, named after it with the format's
extension ("run.vx" gives "run.csv"), and numbered when a limit splits it ("run-1.csv",
"run-2.csv", ...). Recordings that convert at once may mix their console notes.
Each recording converted or skipped gets a line naming it, its rows and its outputs, where
the notes go (standard output, or standard error when the CSV goes to standard output), unless
-q. A recording whose data ends early, or that gives no row, is named in a warning on standard
error, even with -q; a run of several recordings ends with a summary line there, unless -q;
with --skip-existing it counts the recordings left out.
Exit status: the status of the first recording in the order given that failed, else 0:
   0  every recording converted (warnings included, without --strict)
   1  a file could not be opened or another failure of the system
   2  the recording ends inside its header
   3  a read or write failed (a full disk, a read error), or an output was refused
   4  a temporary file could not be made
   5  the recording's version is not supported
   6  the file is not a recording
   7-10  the recording's record, record size, processing or output specification is bad
         (10 also: --time-range and no time column)
  11  a channel is not in the header
  12  cancelled (Ctrl-C, SIGTERM)
  64  the command line itself is bad
  65  --strict, and a recording warned: its data ended early, or no row was written
  66  a recording lacks a column that --columns names
)";
}

}  // namespace vxconvert

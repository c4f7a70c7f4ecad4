// The vxfile module: what Python sees of the reader and the engine, and its documentation.

#include "engine/conversion/conversion_settings.h"
#include "engine/inspect/recording_facts.h"
#include "engine/writers/output_format.h"
#include "python/python_conversion.h"
#include "python/python_errors.h"
#include "python/recording.h"
#include "support/core/iso_time.h"
#include "support/core/utf8.h"
#include "support/core/version.h"

#include <cmath>

#include <memory>
#include <span>
#include <string>

namespace py = pybind11;
using vxfile::recording;
using vxfile::row_blocks;

namespace {

// Text of the recording as Python str; bytes that are not UTF-8 become U+FFFD, as in --info.
py::str text_of(const std::string& text) {
    // PyUnicode_DecodeUTF8 returns a new reference, so reinterpret_steal takes ownership without
    // adding a second one.
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}

// The blocks() iterator.
struct block_iterator {
    // This is the row_blocks that start_rows made, shared so that it lives as long as the Python
    // iterator.
    std::shared_ptr<row_blocks> blocks;
    // The most rows fetched per block. blocks() refuses 0 before building the iterator.
    std::size_t rows = 0;

    // Set once row_blocks reports itself over, so the call after the last block stops without
    // asking for more rows.
    bool done = false;

    py::array next() {
        if (done) throw py::stop_iteration();
        // A block fetched as the reading ends is still returned unless it holds no rows. An empty
        // block ends the iteration at once.
        py::array block = blocks->next(rows);
        done = blocks->over();
        if (block.shape(0) == 0) throw py::stop_iteration();
        return block;
    }
};

// This is the common path of read(), blocks() and to_pandas(). The choice is parsed and resolved
// against the recording, a reading pass is started with it, and both are handed to row_blocks.
// start_pass reads the choice before it is moved, so these steps must stay in this order.
std::shared_ptr<row_blocks> start_rows(const std::shared_ptr<recording>& rec, const py::object& columns,
                                       const py::object& rows, const py::object& time_range) {
    vxfile::row_choice choice = rec->choose(columns, rows, time_range);
    std::unique_ptr<vxfile::reading_pass> pass = rec->start_pass(choice);
    return std::make_shared<row_blocks>(rec, std::move(pass), std::move(choice));
}

// Column is looked up in the module at each call, so it must already be registered by
// add_record_types. Entry i of outputs() is paired with entry i of names().
py::object columns_of(const recording& rec) {
    const py::object column = py::module_::import("vxfile").attr("Column");
    py::list columns;
    for (std::size_t i = 0; i < rec.outputs().size(); ++i) {
        const vxfr::Replacement& output = rec.outputs()[i];
        columns.append(column(text_of(rec.names()[i]), output.format, vxfr::column_source(output)));
    }
    return columns;
}

// Text as `vxconvert --info --json` writes it: ill-formed UTF-8 replaced as there.
py::str json_text(const std::string& text) { return py::str(vx::well_formed_utf8(text)); }

// A number as `vxconvert --info --json` writes it: None where JSON has no number.
py::object json_number(double value) { return std::isfinite(value) ? py::object(py::float_(value)) : py::none(); }

// The fields of `vxconvert --info --json`, from the same facts.
py::dict info_of(recording& rec) {
    // Only the C++ read happens while the interpreter is released. The scope ends with the try
    // block, so every Python object below is built with it held again. A reader failure becomes
    // the module's Python error, naming the recording.
    const vxfr::recording_input input = rec.open_stream();
    vxfr::recording_facts facts;
    try {
        const py::gil_scoped_release released;
        facts = vxfr::read_recording_facts(input.get());
    } catch (const vxfr::exception& failure) {
        vxfile::raise_error(failure, rec.name());
    }
    const vxfr::Reader::Header& header = facts.header;
    const vxfr::recording_survey& survey = facts.survey;
    py::dict info;
    info["recording"] = json_text(rec.name());
    // The version is kept as a digit character, so subtracting '0' gives the number: '3' becomes
    // 3.
    info["version"] = facts.version - '0';
    info["converter_version"] = vxfr::vx_version_string();
    py::dict time_base;
    time_base["step"] = json_number(header.time_step);
    time_base["start"] = header.start_time;
    time_base["offset"] = json_number(header.time_offset);
    info["time_base"] = time_base;
    py::dict numbers;
    // The cast makes the byte arrive in Python as an int.
    numbers["byte"] = static_cast<int>(header.info_byte);
    numbers["number"] = header.info_number;
    info["info"] = numbers;
    info["rows"] = survey.rows;
    // start, end and duration exist as keys only when the survey found a first time stamp.
    // Otherwise the dict simply lacks them.
    if (survey.first_time) {
        info["start"] = vxfr::iso8601_utc(*survey.first_time);
        info["end"] = vxfr::iso8601_utc(*survey.last_time);
        info["duration"] = json_number(survey.duration);
    }
    info["input_bytes"] = survey.input_bytes;
    // input_size is a key only when the survey knows the size.
    if (survey.input_size) info["input_size"] = *survey.input_size;
    info["data_end"] = vxfile::end_fields(survey.end);
    py::list channels;
    for (const vxfr::ChannelSpec& spec : header.channels) {
        py::dict channel;
        channel["number"] = spec.number;
        channel["record"] = json_text(spec.record_spec);
        channel["processing"] = json_text(spec.processing_spec);
        channel["constant"] = json_number(spec.constant);
        channels.append(channel);
    }
    info["channels"] = channels;
    info["output"] = json_text(header.output_spec);
    py::list columns;
    for (std::size_t i = 0; i < facts.columns.size(); ++i) {
        py::dict column;
        // Columns are numbered from 1 here, while positions in columns= count from 0.
        column["number"] = i + 1;
        column["name"] = json_text(facts.columns[i].name);
        column["format"] = json_text(facts.columns[i].format);
        column["source"] = json_text(facts.columns[i].source);
        columns.append(column);
    }
    info["columns"] = columns;
    info["header_text"] = json_text(header.comment);
    return info;
}

py::object to_pandas(const std::shared_ptr<recording>& rec, const py::object& columns, const py::object& rows,
                     const py::object& time_range) {
    // pandas is imported before any reading starts, so a missing pandas raises ImportError without
    // touching the recording.
    const py::module_ pandas = py::module_::import("pandas");
    const std::shared_ptr<row_blocks> taken = start_rows(rec, columns, rows, time_range);
    // The DataFrame is built from the structured array of all remaining rows, one frame column per
    // field.
    py::object frame = pandas.attr("DataFrame")(taken->rest());
    // The relative time "t" indexes the rows, else the absolute "T".
    for (const char* time : {"t", "T"}) {
        for (std::size_t i = 0; i < taken->sources().size(); ++i) {
            if (taken->sources()[i] == time) return frame.attr("set_index")(text_of(taken->names()[i]));
        }
    }
    return frame;
}

// A named tuple of the module's own.
void add_record_type(py::module_& module, const char* name, const char* fields, const char* doc) {
    // namedtuple would otherwise record the calling module. Setting __module__ makes repr and
    // lookups name vxfile, where the attribute set next puts the type.
    py::object type = py::module_::import("collections").attr("namedtuple")(name, fields);
    type.attr("__doc__") = doc;
    type.attr("__module__") = "vxfile";
    module.attr(name) = type;
}

constexpr const char* module_doc = R"(Recordings read straight into NumPy and pandas, and converted from scripts.

The reader and the conversion engine of vxconvert, compiled in:

    import vxfile
    with vxfile.open("run.vx") as rec:
        table = rec.read()               # a structured array, one float64 field per column
        print(rec.columns, len(table))
    vxfile.convert(["run.vx"], format="npy", output_dir="out")

Decoding and converting release the interpreter, so other threads run meanwhile.
)";

constexpr const char* open_doc =
    R"(Opens a recording and reads its header. `source` is a path (str, bytes or path-like) or a binary
file object; a seekable one at its start with a descriptor is read through it, any other is read
into memory first, from where it stands. Raises InputError (code 1, 2, 5 to 10) when the recording
cannot be opened or its header is damaged. Use it as a context manager to close it.
)";

constexpr const char* read_doc =
    R"(The rows as a one-dimensional structured array with one float64 field per column, named as the
.npy output of vxconvert names them, and the same values bit for bit.

columns: None for every column, or a sequence of names and positions (from 0; negative from the
end), in the order wanted; a column may come twice. A name the recording lacks raises KeyError.
rows: None for every row, or a slice of 0-based rows as vxconvert's --slice takes them
(slice(100, 200, 2)); counting from the end needs len(rec).
time_range: None, or "START:STOP" as vxconvert's --time-range takes it ("10:20.5",
"2026-03-14T09:30:00Z:"): the rows vxconvert writes with it; with rows, only the rows both
select. A range outside the recording gives no row; a recording without a time column raises
InputError (code 10).

Warns with DataWarning when the data ended early (a cut file); the rows before stand. Raises
InputError for damaged data.
)";

constexpr const char* blocks_doc =
    R"(The rows of read() in arrays of at most `rows` rows each, so that a recording larger than memory
streams; put together (numpy.concatenate) they equal read(). `columns`, `row_slice` and
`time_range` are read()'s columns, rows and time_range.
)";

// The formats are the table's, so that the text names every format the call takes.
std::string convert_doc() {
    // Quotes each format name and separates them with ", ", except " or " before the last. With
    // three formats k=1 adds ", " and k=2 adds " or ", giving "a", "b" or "c". One format gets no
    // separator.
    std::string formats;
    const std::span<const vxfr::output_format> table = vxfr::output_formats();
    for (std::size_t k = 0; k < table.size(); ++k) {
        if (k != 0) formats += k + 1 == table.size() ? " or " : ", ";
        formats += "\"" + std::string(table[k].name) + "\"";
    }
    return R"(Converts recordings as vxconvert does, byte for byte: `format` is )" + formats + R"(;
each output goes beside its recording unless `output` (one recording only) or `output_dir` names
its place. `columns` and `rows` are read()'s, resolved against each recording; the limits are
vxconvert's --file-size-limit, --row-count-limit and --max-output-files (0: none).
time_range ("10:20.5", "2026-03-14T09:30:00Z:"), time_format, csv_header, csv_delimiter,
decimal_comma and line_ending are vxconvert's --time-range, --time-format, --csv-header,
--csv-delimiter, --decimal-comma and --line-ending, with the same words. hdf5_compression (0 to 9),
mat_version ("5" or "7.3") and parquet_compression ("zstd" or "none") are --hdf5-compression,
--mat-version and --parquet-compression, for the formats that take them (ValueError for another).

progress(fraction) is called with the fraction of the whole run done, from 0 to 1; returning
False cancels the conversion (CancelledError), anything else goes on. KeyboardInterrupt, or an
exception of the callback, cancels it too and is raised once it has stopped.

Returns a Report per recording (path, files, rows, input_bytes, input_size, data_end, warning).
Raises InputError, OutputError or CancelledError for the first recording that fails; warns with
DataWarning for each whose data ended early or that wrote no row (the time range or `rows` select
none of its rows, or it holds none), with the text of the report's warning.
)";
}

// The record types the module's calls return.
void add_record_types(py::module_& module) {
    // The field order matters: columns_of and time_base build these tuples by position.
    add_record_type(module, "Column", "name format source",
                    "An output column: its name (as read() names its field), its printf format and what the output "
                    "specification takes it from (\"t\", \"ch0[1]\", ...).");
    add_record_type(module, "TimeBase", "step start offset",
                    "The header's time base: seconds per record, the start (seconds since 1970, UTC) and the offset "
                    "of the first record in seconds.");
    add_record_type(module, "Report", "path files rows input_bytes input_size data_end warning",
                    "What converting one recording did: its files in order, the rows over all of them, the input "
                    "bytes consumed and the input's size (or None), data_end, how the data ended (the fields of "
                    "info()['data_end']), and warning, the text of the DataWarning it gave (the data ended early, "
                    "or no rows written and why), or None.");
}

// vxfile.Recording and the iterator of its blocks.
void add_recording_type(py::module_& module) {
    // __iter__ returns the object itself, so a for loop uses the iterator as returned by blocks().
    py::class_<block_iterator>(module, "_Blocks")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &block_iterator::next);

    // Held by shared_ptr so that row_blocks made by start_rows can keep the recording alive beside
    // Python's own reference.
    py::class_<recording, std::shared_ptr<recording>>(module, "Recording",
                                                      "A recording open for reading; made by vxfile.open().")
        .def_property_readonly(
            "version", [](const recording& rec) { return rec.version() - '0'; }, "The version of the layout, 1 to 4.")
        .def_property_readonly(
            "header_text", [](const recording& rec) { return text_of(rec.header().comment); },
            "The header text, lines ending in \\r\\n.")
        .def_property_readonly("columns", &columns_of, "The output columns in order, as Column(name, format, source).")
        .def_property_readonly(
            "time_base",
            [](const recording& rec) {
                // The TimeBase arguments follow the field order step, start, offset.
                const vxfr::Reader::Header& header = rec.header();
                return py::module_::import("vxfile").attr("TimeBase")(header.time_step, header.start_time,
                                                                      header.time_offset);
            },
            "The time base, as TimeBase(step, start, offset).")
        .def_property_readonly(
            "path", [](const recording& rec) { return text_of(rec.name()); },
            "The path or the file object's name; empty when there is none.")
        .def_property_readonly("closed", &recording::closed, "Whether close() was called.")
        .def("info", &info_of,
             "The fields of `vxconvert --info --json` as a dict: version, time base, channels, columns, header "
             "text, and from reading the data to its end: rows, start, end, duration and data_end.")
        .def(
            "__len__",
            [](const recording& rec) {
                // len() is expected to raise TypeError for an object without a length, which makes
                // this the natural error.
                if (!rec.foreseen_rows()) throw py::type_error("this recording cannot tell its rows before it is read");
                return static_cast<std::size_t>(*rec.foreseen_rows());
            },
            "The rows the recording holds, foreseen from its layout; TypeError where it cannot tell.")
        .def(
            "read",
            [](const std::shared_ptr<recording>& rec, const py::object& columns, const py::object& rows,
               const py::object& time_range) { return start_rows(rec, columns, rows, time_range)->rest(); },
            py::arg("columns") = py::none(), py::arg("rows") = py::none(), py::arg("time_range") = py::none(), read_doc)
        .def(
            "blocks",
            [](const std::shared_ptr<recording>& rec, std::size_t rows, const py::object& columns,
               const py::object& row_slice, const py::object& time_range) {
                // Zero is refused here, before a reading pass is started.
                if (rows == 0) throw py::value_error("blocks need at least one row");
                // start_rows runs now, so bad columns, rows or time_range raise when blocks() is
                // called, not at the first iteration.
                return block_iterator{start_rows(rec, columns, row_slice, time_range), rows};
            },
            py::arg("rows") = 65536, py::arg("columns") = py::none(), py::arg("row_slice") = py::none(),
            py::arg("time_range") = py::none(), blocks_doc)
        .def("to_pandas", &to_pandas, py::arg("columns") = py::none(), py::arg("rows") = py::none(),
             py::arg("time_range") = py::none(),
             "read() as a pandas DataFrame, indexed by the time column when one is chosen (the relative time t, "
             "else the absolute T). Needs pandas.")
        .def("close", &recording::close, "Closes the recording; its reads fail afterwards.")
        .def("__enter__", [](py::object self) { return self; })
        .def(
            "__exit__", [](recording& rec, const py::args&) { rec.close(); }, "Closes the recording.")
        .def("__repr__", [](const recording& rec) {
            // The version appears as its digit character, so '4' prints as 4.
            return "<vxfile.Recording " + py::repr(text_of(rec.name())).cast<std::string>() + " version " +
                   std::string(1, rec.version()) + ", " + std::to_string(rec.outputs().size()) + " columns>";
        });
}

// vxfile.open and vxfile.convert.
void add_functions(py::module_& module) {
    // The text is built once and kept static, so the pointer from c_str() passed below stays
    // valid.
    static const std::string convert_text = convert_doc();
    module.def(
        "open", [](const py::object& source) { return std::make_shared<recording>(source); }, py::arg("source"),
        open_doc);

    module.def(
        "convert",
        [](py::object paths, std::string format, py::object output, py::object output_dir, py::object columns,
           py::object rows, std::uint64_t file_size_limit, std::uint64_t row_count_limit,
           std::uint64_t max_output_files, unsigned hdf5_compression, py::object progress, py::object time_range,
           std::string time_format, std::string csv_header, std::string csv_delimiter, bool decimal_comma,
           std::string line_ending, py::object mat_version, py::object parquet_compression) {
            // Only this range is checked here. A negative Python int cannot become an unsigned
            // argument, so pybind11 refuses such a call before the lambda runs.
            if (hdf5_compression > 9) throw py::value_error("hdf5_compression is a level from 0 to 9");
            // The arguments follow the member order of the settings struct, not the Python
            // signature; time_range, for one, moves ahead of the limits.
            return vxfile::convert({std::move(paths), std::move(format), std::move(output), std::move(output_dir),
                                    std::move(columns), std::move(rows), std::move(time_range), std::move(time_format),
                                    std::move(csv_header), std::move(csv_delimiter), decimal_comma,
                                    std::move(line_ending), file_size_limit, row_count_limit, max_output_files,
                                    hdf5_compression, std::move(progress), std::move(mat_version),
                                    std::move(parquet_compression)});
        },
        py::arg("paths"), py::arg("format") = "csv", py::arg("output") = py::none(), py::arg("output_dir") = py::none(),
        py::arg("columns") = py::none(), py::arg("rows") = py::none(), py::arg("file_size_limit") = 0,
        py::arg("row_count_limit") = 0, py::arg("max_output_files") = vx::convert::default_max_output_files,
        py::arg("hdf5_compression") = 0, py::arg("progress") = py::none(), py::arg("time_range") = py::none(),
        py::arg("time_format") = "seconds", py::arg("csv_header") = "verbatim", py::arg("csv_delimiter") = ",",
        py::arg("decimal_comma") = false, py::arg("line_ending") = "crlf", py::arg("mat_version") = py::none(),
        py::arg("parquet_compression") = py::none(), convert_text.c_str());
}

}  // namespace

// Errors and record types are registered before Recording and the functions that raise and return
// them. Their calls find Column and TimeBase through import("vxfile") only at call time, once the
// module is complete.
PYBIND11_MODULE(vxfile, module) {
    module.doc() = module_doc;
    module.attr("__version__") = vxfr::vx_version_string();
    vxfile::add_errors(module);
    add_record_types(module);
    add_recording_type(module);
    add_functions(module);
}

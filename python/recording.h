#pragma once
// A recording open from Python: its header at once, its rows on each read, decoded with the
// interpreter released so that other threads run meanwhile.

#include "python/row_choice.h"
#include "reader/reader.h"
#include "reader/recording_input.h"
#include "support/core/large_block.h"
#include "support/core/owned_file.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vxfile {

namespace py = pybind11;

// One pass over a recording: a stream from its start and the reader past its header.
struct reading_pass {
    std::optional<vxfr::recording_input> input;
    vxfr::vx_metrics metrics{};
    std::unique_ptr<vxfr::Reader> reader;
};

class recording {
public:
    // A path (str, bytes or path-like) or a binary file object.
    explicit recording(const py::object& source);

    char version() const { return version_; }
    const vxfr::Reader::Header& header() const { return header_; }
    const std::vector<vxfr::Replacement>& outputs() const { return outputs_; }
    const std::vector<std::string>& names() const { return names_; }
    // The rows the layout foresees, where it can.
    std::optional<std::uint64_t> foreseen_rows() const { return foreseen_rows_; }
    const std::string& name() const { return name_; }

    // Resolves columns= (names or positions), rows= (a slice) and time_range= (START:STOP) of
    // read(), blocks(), to_pandas().
    row_choice choose(const py::object& columns, const py::object& rows, const py::object& time_range) const;

    // A pass from the start of the recording, its columns chosen; its rows not read yet. A time
    // range of the choice becomes its rows here, from the header, as the conversion driver makes
    // it.
    std::unique_ptr<reading_pass> start_pass(row_choice& choice);

    // The stream for a pass of the caller's, from the start of the recording.
    vxfr::recording_input open_stream();

    void close();
    bool closed() const { return closed_; }

private:
    // Where the bytes are: a path, a descriptor of a seekable file object, or bytes read from an
    // object without one.
    std::string path_;
    int descriptor_ = -1;
    std::string bytes_;
    std::string name_;  // for messages and info()

    // What the header says, kept from a first pass that is closed at once: no stream stays open
    // between reads.
    char version_ = 0;
    vxfr::Reader::Header header_;
    std::vector<vxfr::Replacement> outputs_;
    std::vector<std::string> names_;
    std::optional<std::uint64_t> foreseen_rows_;
    bool closed_ = false;
};

// Rows of one pass, in blocks: filled without the interpreter, handed over as structured arrays.
class row_blocks {
public:
    row_blocks(std::shared_ptr<recording> owner, std::unique_ptr<reading_pass> pass, row_choice choice);

    // Up to max_rows rows as a structured array; an empty array once the rows are over, after a
    // DataWarning if the data ended early.
    py::array next(std::size_t max_rows);
    // Every row left, in one array.
    py::array rest();
    bool over() const { return over_; }
    const std::vector<std::string>& names() const { return names_; }
    const std::vector<std::string>& sources() const { return sources_; }

private:
    // Decodes up to max_rows rows into `rows`, column_count() values each; returns how many.
    std::size_t decode(double* rows, std::size_t max_rows);
    // The same through a small block in the cache, streamed on into `rows` past the caches: for a
    // whole read, whose array of gigabytes would only push out what decoding reads.
    std::size_t decode_streamed(double* rows, std::size_t max_rows);
    // Either without the interpreter, which other threads may have meanwhile.
    enum class fill { direct, streamed };
    std::size_t decode_released(double* rows, std::size_t max_rows, fill way);
    // The rows on huge pages where they fill some: a page fault per 4 KiB page of an array of
    // gigabytes took longer than decoding its rows.
    py::array as_array(vx::large_block<double> values, std::size_t rows);
    // Warns once of an early end after the last row.
    void finish();

    std::shared_ptr<recording> owner_;
    std::unique_ptr<reading_pass> pass_;
    row_choice choice_;
    std::vector<std::string> names_;
    std::vector<std::string> sources_;
    py::dtype dtype_;
    std::size_t width_ = 0;
    // Written while decoding, without the interpreter; read by the thread that holds it.
    std::atomic<bool> over_ = false;
    std::atomic<bool> slice_ended_ = false;
    bool warned_ = false;
    std::mutex decoding_;
    std::vector<double> staging_;  // guarded by decoding_
};

}  // namespace vxfile

#pragma once
// columns=, rows= and time_range= of vxfile's reads and conversions: taken from their Python
// objects once, with the interpreter, and resolved against each recording without it, so that a
// conversion resolves them on its worker as it reads the header, opening the recording once.

#include "engine/conversion/row_slice.h"
#include "engine/conversion/time_range.h"

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vxfile {

namespace py = pybind11;

// A choice a recording cannot meet; raised in Python as KeyError, IndexError or ValueError.
class choice_refused : public std::runtime_error {
public:
    enum class kind { key, index, value };
    choice_refused(kind k, const std::string& what) : std::runtime_error(what), kind_(k) {}
    kind which() const { return kind_; }

private:
    kind kind_;
};

[[noreturn]] void raise_refusal(const choice_refused& refusal);

// columns=: names and positions (from 0, negative from the end), in order; none: every column.
struct column_request {
    struct entry {
        std::string name;
        std::int64_t position = 0;
        bool by_name = false;
    };
    std::vector<entry> entries;
};
// TypeError for an entry that is neither a name nor an index.
column_request column_request_of(const py::object& columns);
// Positions from 0 into `names`; choice_refused for a name or a position the recording lacks.
std::vector<std::size_t> positions_of(const column_request& request, const std::vector<std::string>& names);

// rows=: a NumPy slice of 0-based rows, either end perhaps from the end of the recording.
struct row_request {
    std::int64_t start = 0;
    std::optional<std::int64_t> stop;  // none: to the end
    std::int64_t step = 1;
    bool counts_from_end() const { return start < 0 || (stop && *stop < 0); }
};
// None for every row; TypeError for what is not a slice, ValueError for a step below 1.
std::optional<row_request> row_request_of(const py::object& rows);
// The driver's record numbers; choice_refused (ValueError) when the request counts from the end
// and the recording cannot tell its rows.
vxfr::slice slice_of(const row_request& request, std::optional<std::uint64_t> rows_in_recording);

// time_range=: vxconvert's --time-range text; ValueError for any other.
std::optional<vxfr::time_range> time_range_of(const py::object& text);

// Which rows and columns a read takes, resolved against the recording.
struct row_choice {
    std::vector<std::size_t> columns;  // positions from 0; empty: every column
    vxfr::slice rows;
    std::optional<vxfr::time_range> time_range;  // cuts `rows` once the header is read
    bool every_row = true;
};

}  // namespace vxfile

/*
 * Turns the Python arguments columns=, rows= and time_range= into plain C++ requests, then
 * resolves those requests against one recording's column names and row count. column_request_of,
 * row_request_of and time_range_of run while Python objects are in hand. positions_of and slice_of
 * use only the parsed requests. They report a choice the recording cannot meet as choice_refused,
 * and raise_refusal turns that into KeyError, IndexError or ValueError. Parsing must come first,
 * and resolving follows once the header gives the names and the row count.
 */
#include "python/row_choice.h"

#include <algorithm>

namespace vxfile {

// The value case only leaves the switch. It and any kind matched by no case reach the ValueError
// thrown after it, so every path throws.
void raise_refusal(const choice_refused& refusal) {
    switch (refusal.which()) {
    case choice_refused::kind::key: throw py::key_error(refusal.what());
    case choice_refused::kind::index: throw py::index_error(refusal.what());
    case choice_refused::kind::value: break;
    }
    throw py::value_error(refusal.what());
}

// None gives an empty request, which means every column. A str must be tested before iteration,
// because a str is iterable and would otherwise be split into one-character names.
column_request column_request_of(const py::object& columns) {
    column_request request;
    if (columns.is_none()) return request;
    const auto add = [&request](const py::handle& entry) {
        if (py::isinstance<py::str>(entry)) {
            request.entries.push_back({entry.cast<std::string>(), 0, true});
            return;
        }
        // PyIndex_Check accepts any object with __index__, such as a NumPy integer inside a list,
        // not only int.
        if (PyIndex_Check(entry.ptr()) == 0) throw py::type_error("a column is a name or a position");
        // With PyExc_IndexError, a value too large for Py_ssize_t raises IndexError. Because -1 is
        // also a valid position, only PyErr_Occurred tells a failure apart.
        const Py_ssize_t position = PyNumber_AsSsize_t(entry.ptr(), PyExc_IndexError);
        if (position == -1 && PyErr_Occurred() != nullptr) throw py::error_already_set();
        request.entries.push_back({{}, static_cast<std::int64_t>(position), false});
    };
    if (py::isinstance<py::str>(columns) || py::isinstance<py::int_>(columns)) {
        add(columns);
    } else {
        for (const py::handle entry : columns) add(entry);
    }
    return request;
}

// Each name resolves to its first match in `names`. Repeated entries give repeated positions, so a
// column may be taken twice. A negative position counts from the end: with 5 columns, -1 becomes 4
// and -6 becomes -1, which is refused. The message quotes the position as given.
std::vector<std::size_t> positions_of(const column_request& request, const std::vector<std::string>& names) {
    std::vector<std::size_t> positions;
    const auto count = static_cast<std::int64_t>(names.size());
    for (const column_request::entry& entry : request.entries) {
        if (entry.by_name) {
            const auto found = std::find(names.begin(), names.end(), entry.name);
            if (found == names.end()) {
                std::string listed;
                // Joins every name with ", " so the KeyError lists what the recording offers.
                for (const std::string& each : names) listed += (listed.empty() ? "" : ", ") + each;
                throw choice_refused(choice_refused::kind::key,
                                     "no column '" + entry.name + "' (the columns are " + listed + ")");
            }
            positions.push_back(static_cast<std::size_t>(found - names.begin()));
            continue;
        }
        const std::int64_t position = entry.position < 0 ? entry.position + count : entry.position;
        if (position < 0 || position >= count)
            throw choice_refused(
                choice_refused::kind::index,
                "column " + std::to_string(entry.position) + " out of range for " + std::to_string(count) + " columns");
        positions.push_back(static_cast<std::size_t>(position));
    }
    return positions;
}

// PySlice_Unpack turns a missing start into 0 and a missing step into 1, and it raises ValueError
// itself for a step of 0. The check after it refuses negative steps.
std::optional<row_request> row_request_of(const py::object& rows) {
    if (rows.is_none()) return std::nullopt;
    if (!py::isinstance<py::slice>(rows)) throw py::type_error("rows must be a slice, such as slice(100, 200)");
    Py_ssize_t start = 0;
    Py_ssize_t stop = 0;
    Py_ssize_t step = 0;
    if (PySlice_Unpack(rows.ptr(), &start, &stop, &step) != 0) throw py::error_already_set();
    if (step < 1) throw py::value_error("the step of rows must be at least 1");
    row_request request;
    request.start = start;
    // PySlice_Unpack replaces a missing stop by a huge value. Reading the slice's own attribute
    // keeps "to the end" as an empty optional instead.
    if (!py::reinterpret_borrow<py::slice>(rows).attr("stop").is_none()) request.stop = stop;
    request.step = step;
    return request;
}

// Only a request with a negative start or stop is bounded here, so the cast to unsigned sees no
// negative value. A non-negative request passes through untouched, leaving a stop past the end to
// slice_of_rows.
vxfr::slice slice_of(const row_request& request, std::optional<std::uint64_t> rows_in_recording) {
    std::int64_t start = request.start;
    std::optional<std::int64_t> stop = request.stop;
    if (request.counts_from_end()) {
        if (!rows_in_recording)
            throw choice_refused(choice_refused::kind::value,
                                 "rows counted from the end need the number of rows, which this recording "
                                 "cannot tell");
        // Python's own bounds of a slice with a positive step over a sequence of this length.
        const auto length = static_cast<std::int64_t>(*rows_in_recording);
        // With length 1000: start -100 becomes 900, stop -2000 becomes 0, and a positive stop of
        // 5000 becomes 1000.
        const auto bounded = [length](std::int64_t index) {
            if (index < 0) return std::max<std::int64_t>(0, index + length);
            return std::min(index, length);
        };
        start = bounded(start);
        if (stop) stop = bounded(*stop);
    }
    return vxfr::slice_of_rows(static_cast<std::uint64_t>(start),
                               stop ? std::optional(static_cast<std::uint64_t>(*stop)) : std::nullopt,
                               static_cast<std::uint64_t>(request.step));
}

// None means no time range. Text that parse_time_range rejects raises ValueError quoting the text
// as given.
std::optional<vxfr::time_range> time_range_of(const py::object& text) {
    if (text.is_none()) return std::nullopt;
    const std::string given = text.cast<std::string>();
    std::optional<vxfr::time_range> range = vxfr::parse_time_range(given);
    if (!range)
        throw py::value_error("time_range '" + given +
                              "' is not START:STOP (seconds from the start or ISO 8601 date-times, either may be "
                              "empty)");
    return range;
}

}  // namespace vxfile

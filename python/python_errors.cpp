/*
 * Creates vxfile's exception and warning classes and raises and warns through them. add_errors
 * must run before anything else here, since the other functions read the class pointers it stores
 * in `classes`. raise_error picks a subclass from the side that vxfr::side_of gives the code,
 * builds an instance carrying code, message and path, sets it as the pending Python error and
 * throws error_already_set so pybind11 passes it on. The warn functions issue DataWarning only
 * when the engine's own test says the data ended early or the report calls for a warning.
 */
#include "python/python_errors.h"

namespace vxfile {

namespace {

// The classes, made once by add_errors and kept for the life of the process.
struct error_classes {
    PyObject* error = nullptr;
    PyObject* input = nullptr;
    PyObject* output = nullptr;
    PyObject* cancelled = nullptr;
    PyObject* data_warning = nullptr;
};
error_classes classes;

// PyErr_NewExceptionWithDoc needs the dotted "vxfile.Name" form to set the class's module. The
// module gets its own reference and the returned new reference is kept, so the class lives as long
// as the process.
PyObject* make_class(py::module_& module, const char* name, PyObject* base, const char* doc) {
    const std::string qualified = std::string("vxfile.") + name;
    PyObject* made = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr);
    if (made == nullptr) throw py::error_already_set();
    module.add_object(name, py::reinterpret_borrow<py::object>(made));
    return made;
}

}  // namespace

void add_errors(py::module_& module) {
    // Error is made first because InputError, OutputError and CancelledError derive from it.
    // DataWarning derives from UserWarning, so catching vxfile.Error never catches it.
    classes.error = make_class(module, "Error", PyExc_Exception,
                               "A failure of the reader or the engine.\n\n"
                               "Attributes: code, the number of the project's error table (the exit status "
                               "vxconvert gives); message, its text (\"7: Bad record specification\"); "
                               "path, the recording, or None.");
    classes.input = make_class(module, "InputError", classes.error,
                               "The recording cannot be read: it cannot be opened, it is not a recording or "
                               "its header or data are damaged (codes 1 on opening, 2, 3 on reading, 5 to 11).");
    classes.output = make_class(module, "OutputError", classes.error,
                                "An output cannot be written or is refused (codes 1, 3 and 4 on the output side).");
    classes.cancelled = make_class(module, "CancelledError", classes.error,
                                   "The conversion was cancelled (code 12), by KeyboardInterrupt or by the "
                                   "progress callback.");
    classes.data_warning = make_class(module, "DataWarning", PyExc_UserWarning,
                                      "The data of a recording ended early: it is cut inside a chunk, holds a "
                                      "chunk for a channel its header does not list, or a damaged message. The "
                                      "rows before the end stand. convert() warns too of an output without a row, "
                                      "with the reason: the recording holds none, or the time range or the rows "
                                      "asked for select none.");
}

void raise_error(int code, const std::string& what, const std::string& path) {
    // The input side is the default, and only the output and cancelled cases replace it.
    PyObject* type = classes.input;
    switch (vxfr::side_of(code, what)) {
    case vxfr::error_side::input: break;
    case vxfr::error_side::output: type = classes.output; break;
    case vxfr::error_side::cancelled: type = classes.cancelled; break;
    }
    // For example, code 7 with path "a.vx" gives "a.vx: 7: Bad record specification". An empty
    // path gives the bare text and a path attribute of None.
    const py::object instance = py::reinterpret_borrow<py::object>(type)(path.empty() ? what : path + ": " + what);
    instance.attr("code") = code;
    instance.attr("message") = what;
    instance.attr("path") = path.empty() ? py::none() : py::object(py::str(path));
    PyErr_SetObject(type, instance.ptr());
    throw py::error_already_set();
}

void raise_error(const vxfr::exception& failure, const std::string& path) {
    raise_error(failure.code(), failure.what(), path);
}

namespace {

void warn(const std::string& text, const std::string& path) {
    const std::string line = (path.empty() ? "" : path + ": ") + text;
    // A nonzero result means a warnings filter turned the warning into an exception, which is then
    // rethrown as the pending error.
    if (PyErr_WarnEx(classes.data_warning, line.c_str(), 2) != 0) throw py::error_already_set();
}

}  // namespace

void warn_of_end(const vxfr::data_end& end, const std::string& path) {
    if (vxfr::ended_early(end)) warn(vxfr::describe(end), path);
}

void warn_of_report(const vxfr::conversion_report& report, const std::string& path) {
    if (vxfr::calls_for_warning(report)) warn(vxfr::warning_text(report), path);
}

}  // namespace vxfile

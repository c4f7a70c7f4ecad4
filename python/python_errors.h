#pragma once
// vxfile's exceptions and warning: vxfile.Error carries the code and the text of the project's
// error table; InputError, OutputError and CancelledError say on which side a failure lies, as
// the error table's sides do; DataWarning tells of data that ended early and of outputs without
// a row.

#include "engine/conversion/conversion_report.h"
#include "reader/data_end.h"
#include "support/core/error.h"

#include <pybind11/pybind11.h>

#include <string>

namespace vxfile {

namespace py = pybind11;

// Creates the classes in the module.
void add_errors(py::module_& module);

// Raises the class of the side of `code` with `what` ("<code>: <message>"), naming the recording
// `path` when there is one.
[[noreturn]] void raise_error(int code, const std::string& what, const std::string& path);
[[noreturn]] void raise_error(const vxfr::exception& failure, const std::string& path);

// Warns with a DataWarning when `end` left data out; throws error_already_set where warnings
// are errors.
void warn_of_end(const vxfr::data_end& end, const std::string& path);
// The same for a conversion whose report calls for a warning (vxfr::calls_for_warning): its data
// ended early, or it wrote no row.
void warn_of_report(const vxfr::conversion_report& report, const std::string& path);

}  // namespace vxfile

#pragma once
// vxfile.convert: recordings converted by the engine's batch worker, as vxconvert converts them,
// with the interpreter released while it works.

#include "reader/data_end.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vxfile {

namespace py = pybind11;

struct conversion_request {
    py::object paths;
    std::string format = "csv";
    py::object output;
    py::object output_dir;
    py::object columns;
    py::object rows;
    py::object time_range;
    std::string time_format = "seconds";
    std::string csv_header = "verbatim";
    std::string csv_delimiter = ",";
    bool decimal_comma = false;
    std::string line_ending = "crlf";
    std::uint64_t file_size_limit = 0;
    std::uint64_t row_count_limit = 0;
    std::uint64_t max_output_files = 0;
    unsigned hdf5_compression = 0;
    py::object progress;
    py::object mat_version;          // "5" or "7.3"; None: Level 5
    py::object parquet_compression;  // "zstd" or "none"; None: zstd
};

// How the data ended, as Report.data_end and info()["data_end"] give it.
py::dict end_fields(const vxfr::data_end& end);

// The report of each recording, in order; raises vxfile.Error for the first that fails.
py::list convert(const conversion_request& request);

}  // namespace vxfile

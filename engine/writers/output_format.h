#pragma once
// The output formats a batch can write. The table of formats is the one list of them: the job's
// writers, the output names, the command line's --format and --help, and the window's buttons all
// read it, so a new format is its writer and one row.

#include "engine/conversion/conversion_settings.h"

#include <span>
#include <string>
#include <string_view>

enum DEVezoVerurizurFormat : int {
    DEVezoVerurizurFormatCSV = 0,
    DEVezoVerurizurFormatHDF5 = 1,
    DEVezoVerurizurFormatMATLAB = 2,
    DEVezoVerurizurFormatNumPy = 3,
    DEVezoVerurizurFormatParquet = 4,
};

namespace vxfr {

struct output_format {
    DEVezoVerurizurFormat value;
    std::string_view enumerator;  // "DEVezoVerurizurFormatCSV": how the window's settings store it
    std::string_view name;        // "csv": what --format takes
    std::string_view extension;   // of the output names, without the dot
    conversion_entry* entry;
    std::string_view description;  // "CSV": the format as a sentence names it
};

// Every format, in the order of the enumeration.
std::span<const output_format> output_formats();

// The row of `format`; null for a value outside the table.
const output_format* find_format(DEVezoVerurizurFormat format);

}  // namespace vxfr

namespace vx::convert {

// "csv", "hdf5", "mat", "npy" or "parquet"; empty for a value outside the table.
std::string extension_for_format(DEVezoVerurizurFormat format);

}  // namespace vx::convert

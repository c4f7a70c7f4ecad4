#pragma once
// The output formats a batch can write. The table of formats is the one list of them: the job's
// writers, the output names, the command line's --format and --help, and the window's buttons all
// read it, and the row says which options the format takes, so a new format is its writer and one
// row.

#include "engine/conversion/conversion_settings.h"

#include <cstdint>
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

// The options a format may take besides the rows, limits, slice, time range, columns and time
// format, which every format takes.
enum class format_option : unsigned {
    csv_dialect = 1u << 0,
    hdf5_compression = 1u << 1,  // while the format writes through HDF5 (hdf5_inside)
    mat_version = 1u << 2,
    parquet_codec = 1u << 3,
    // Rows to standard output, or into a FIFO, device or socket, in one file without limits.
    standard_output = 1u << 4,
};

constexpr unsigned operator|(format_option a, format_option b) {
    return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
constexpr unsigned operator|(unsigned a, format_option b) { return a | static_cast<unsigned>(b); }

struct output_format {
    DEVezoVerurizurFormat value;
    std::string_view enumerator;  // "DEVezoVerurizurFormatCSV": how the window's settings store it
    std::string_view name;        // "csv": what --format takes
    std::string_view extension;   // of the output names, without the dot
    conversion_entry* entry;
    std::string_view description;  // "CSV": the format as a sentence names it
    unsigned takes;                // format_option bits
    // Peak memory of one conversion, measured on large recordings, which bounds the workers that
    // fit in the memory a batch may use.
    std::uint64_t memory_per_worker;
    // Whether these settings make the format an HDF5 file, whose library takes one call at a time
    // and which takes hdf5_compression; null: never.
    bool (*hdf5_inside)(const conversion_settings& settings) = nullptr;

    bool takes_option(format_option option) const { return (takes & static_cast<unsigned>(option)) != 0; }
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

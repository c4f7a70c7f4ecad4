// The table of output formats, alone in its file: a build that links its own table in place of
// this one (a test adding a format) shows that nothing else lists the formats.

#include "engine/writers/csv/csv_writer.h"
#include "engine/writers/hdf5/hdf5_writer.h"
#include "engine/writers/mat/mat_writer.h"
#include "engine/writers/npy/npy_writer.h"
#include "engine/writers/output_format.h"
#include "engine/writers/parquet/parquet_writer.h"

#include <array>

namespace vxfr {

namespace {

constexpr std::uint64_t mib = std::uint64_t{1} << 20;

bool always(const conversion_settings&) { return true; }
bool as_v7_3(const conversion_settings& settings) { return settings.mat_version == mat_version::v7_3; }

}  // namespace

// Peak memory per worker, measured on large recordings and rounded up: about 9 MB for the formats
// that gather rows in blocks, 1.5 MB for CSV.
std::span<const output_format> output_formats() {
    static constexpr std::array<output_format, 5> table{{
        {DEVezoVerurizurFormatCSV, "DEVezoVerurizurFormatCSV", "csv", "csv", vx_to_csv, "CSV",
         format_option::csv_dialect | format_option::standard_output, 2 * mib},
        {DEVezoVerurizurFormatHDF5, "DEVezoVerurizurFormatHDF5", "hdf5", "hdf5", vx_to_hdf5, "HDF5",
         static_cast<unsigned>(format_option::hdf5_compression), 12 * mib, always},
        {DEVezoVerurizurFormatMATLAB, "DEVezoVerurizurFormatMATLAB", "mat", "mat", vx_to_mat, "MATLAB MAT (Level 5)",
         format_option::mat_version | format_option::hdf5_compression, 12 * mib, as_v7_3},
        {DEVezoVerurizurFormatNumPy, "DEVezoVerurizurFormatNumPy", "npy", "npy", vx_to_npy, "NumPy .npy", 0, 12 * mib},
        {DEVezoVerurizurFormatParquet, "DEVezoVerurizurFormatParquet", "parquet", "parquet", vx_to_parquet, "Parquet",
         static_cast<unsigned>(format_option::parquet_codec), 12 * mib},
    }};
    return table;
}

}  // namespace vxfr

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

std::span<const output_format> output_formats() {
    static constexpr std::array<output_format, 5> table{{
        {DEVezoVerurizurFormatCSV, "DEVezoVerurizurFormatCSV", "csv", "csv", vxfr::convert_to_csv, "CSV"},
        {DEVezoVerurizurFormatHDF5, "DEVezoVerurizurFormatHDF5", "hdf5", "hdf5", vxfr::convert_to_hdf5, "HDF5"},
        {DEVezoVerurizurFormatMATLAB, "DEVezoVerurizurFormatMATLAB", "mat", "mat", vxfr::convert_to_mat,
         "MATLAB MAT (Level 5)"},
        {DEVezoVerurizurFormatNumPy, "DEVezoVerurizurFormatNumPy", "npy", "npy", vxfr::convert_to_npy, "NumPy .npy"},
        {DEVezoVerurizurFormatParquet, "DEVezoVerurizurFormatParquet", "parquet", "parquet", vxfr::convert_to_parquet,
         "Parquet"},
    }};
    return table;
}

}  // namespace vxfr

#pragma once
// The output formats a batch can write, and their file extensions.

#include "support/core/vxenum.h"

#include <array>
#include <string>

enum DEVezoVerurizurFormat : int {
    DEVezoVerurizurFormatCSV = 0,
    DEVezoVerurizurFormatHDF5 = 1,
    DEVezoVerurizurFormatMATLAB = 2,
    DEVezoVerurizurFormatNumPy = 3,
};

template <>
struct vxenum::traits<DEVezoVerurizurFormat> {
    static constexpr std::array<entry<DEVezoVerurizurFormat>, 4> entries{{
        {DEVezoVerurizurFormatCSV, "DEVezoVerurizurFormatCSV"},
        {DEVezoVerurizurFormatHDF5, "DEVezoVerurizurFormatHDF5"},
        {DEVezoVerurizurFormatMATLAB, "DEVezoVerurizurFormatMATLAB"},
        {DEVezoVerurizurFormatNumPy, "DEVezoVerurizurFormatNumPy"},
    }};
};

namespace vx::convert {

// "csv", "hdf5", "mat" or "npy"; empty for a value outside the enumeration.
std::string extension_for_format(DEVezoVerurizurFormat format);

}  // namespace vx::convert

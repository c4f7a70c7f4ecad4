/*
 * Maps each output format to the extension its files take; any value outside the four cases
 * returns an empty string.
 */
#include "engine/output_format.h"

namespace vx::convert {

std::string extension_for_format(DEVezoVerurizurFormat format) {
    switch (format) {
    case DEVezoVerurizurFormatCSV: return "csv";
    case DEVezoVerurizurFormatHDF5: return "hdf5";
    case DEVezoVerurizurFormatMATLAB: return "mat";
    case DEVezoVerurizurFormatNumPy: return "npy";
    }
    return {};
}

}  // namespace vx::convert

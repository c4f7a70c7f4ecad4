/*
 * Finds a format's row by scanning the table in order, and reads the output extension from the row
 * it finds.
 */
#include "engine/writers/output_format.h"

namespace vxfr {

const output_format* find_format(DEVezoVerurizurFormat format) {
    for (const output_format& row : output_formats()) {
        if (row.value == format) return &row;
    }
    return nullptr;
}

}  // namespace vxfr

namespace vx::convert {

std::string extension_for_format(DEVezoVerurizurFormat format) {
    const vxfr::output_format* row = vxfr::find_format(format);
    // A value outside the table gives an empty string.
    return row != nullptr ? std::string(row->extension) : std::string();
}

}  // namespace vx::convert

#include "engine/writers/output_format.h"

namespace vx::convert {

const output_format* find_format(DEVezoVerurizurFormat format) {
    for (const output_format& row : output_formats()) {
        if (row.value == format) return &row;
    }
    return nullptr;
}

std::string extension_for_format(DEVezoVerurizurFormat format) {
    const output_format* row = find_format(format);
    return row != nullptr ? std::string(row->extension) : std::string();
}

}  // namespace vx::convert

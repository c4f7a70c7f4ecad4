#pragma once
// The format a window's batch was started in, told by the writer its job carries.

#include "engine/batch/conversion_job.h"
#include "engine/writers/output_format.h"

#include <optional>

inline std::optional<DEVezoVerurizurFormat> formatOf(const vxfr::conversion_job& job) {
    for (const vxfr::output_format& format : vxfr::output_formats())
        if (format.entry == job.entry && format.extension == job.extension) return format.value;
    return std::nullopt;
}

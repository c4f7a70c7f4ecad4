/*
 * Prints each failure at once and keeps the code of the failure earliest in argument order.
 */
#include "cli/exit_status.h"

#include <cstdio>

namespace vxconvert {

void exit_status::fail(place where, const std::string& path, int code, const std::string& why) {
    std::fprintf(stderr, "vxconvert: %s: %s\n", path.c_str(), why.c_str());
    std::fflush(stderr);
    // A later place, or one equal to the kept place, leaves the first code in place.
    if (!first_ || where < first_->first) first_ = {where, code};
}

}  // namespace vxconvert

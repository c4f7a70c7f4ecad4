/*
 * Returns the build's project version constant as a standard string.
 */
#include "support/core/version.h"

#include "project_version.h"

namespace vxfr {

std::string vx_version_string() { return std::string(vx::project::version); }

}  // namespace vxfr

/*
 * Gives the reader's version as a fixed string, a new copy each call.
 */
#include "reader/version.h"

namespace vxfr {

std::string vx_version_string() { return "4.0.0"; }

}  // namespace vxfr

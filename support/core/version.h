#pragma once

#include <string>

namespace vxfr {

// The library version the writers store in their outputs.
std::string vx_version_string();

}  // namespace vxfr

#pragma once
// vx::strarray: an ordered list of vx::string.

#include "support/core/vx_string.h"

#include <vector>

namespace vx {

using strarray = std::vector<string>;

}  // namespace vx

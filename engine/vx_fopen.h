#pragma once
// vx::fopen: the stdio open for the support library's text type.

#include "support/core/vx_string.h"

#include <cstdio>

namespace vx {

// std::fopen of the two texts; null on failure, with errno telling why.
std::FILE* fopen(const vx::string& path, const vx::string& mode);

}  // namespace vx

/*
 * Passes the support library's texts to std::fopen as C strings.
 */
#include "engine/vx_fopen.h"

namespace vx {

std::FILE* fopen(const vx::string& path, const vx::string& mode) { return std::fopen(path.c_str(), mode.c_str()); }

}  // namespace vx

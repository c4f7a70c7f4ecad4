#pragma once
// What printf writes for one double: the reference every formatting test compares against.

#include <cstdio>
#include <string>

namespace vxfr {

inline std::string printf_of(const std::string& format, double value) {
    char buffer[1024];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
#pragma GCC diagnostic pop
    return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace vxfr

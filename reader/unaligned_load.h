#pragma once
// A value of type T from the bytes at any address, aligned or not, in the host's byte order.

#include <cstdint>
#include <cstring>

namespace vxfr::detail {

template <class T>
T load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace vxfr::detail

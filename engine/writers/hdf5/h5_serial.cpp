#include "engine/writers/hdf5/h5_serial.h"

#include <hdf5.h>

#include <cstdlib>
#include <cstring>

namespace vxfr {

namespace {

bool decide_serialising() {
    if (const char* forced = std::getenv("VX_HDF5_SERIALISE"); forced != nullptr && std::strcmp(forced, "1") == 0)
        return true;
    hbool_t threadsafe = false;
    // A library that cannot say is taken as one that is not.
    return H5is_library_threadsafe(&threadsafe) < 0 || !threadsafe;
}

std::recursive_mutex& library_lock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

bool h5_calls_serialised() {
    static const bool serialised = decide_serialising();
    return serialised;
}

detail::h5_serial::h5_serial() {
    if (h5_calls_serialised()) held_ = std::unique_lock(library_lock());
}

}  // namespace vxfr

#pragma once
// HDF5 calls from several threads at once (vxconvert -j, and each writer's second thread): a
// thread-safe build of the library takes them as they come; a build without its thread safety gets
// them one at a time, through one lock for the whole process. VX_HDF5_SERIALISE=1 in the
// environment serialises them whatever the build, so that this path is tested where the library is
// thread-safe.

#include <mutex>

namespace vxfr {

// Whether HDF5 calls are serialised in this process; decided once, at the first HDF5 use.
bool h5_calls_serialised();

namespace detail {

// Held around each stretch of HDF5 calls, identifiers' releases included; takes the lock only when
// the calls are serialised. Whoever holds it must not wait for a thread that makes HDF5 calls.
class h5_serial {
public:
    h5_serial();

private:
    std::unique_lock<std::recursive_mutex> held_;
};

}  // namespace detail

}  // namespace vxfr

#pragma once
// The HDF5 library loses the buffer of a chunk whose write failed, and all of a file it could not
// close; that memory is its own and stays out of the leak check. Tests count identifiers instead.

#include <hdf5.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace vxfr::testing {

class hdf5_library_leaks_ignored {
public:
#if defined(__SANITIZE_ADDRESS__)
    hdf5_library_leaks_ignored() {
        // These calls initialise the library; like the writer, it must then not shut down at
        // exit, where a file it could not close would crash it. Harmless once initialised.
        H5dont_atexit();
        // Blocks the library keeps for reuse would carry allocations made outside this scope into
        // the failures inside it.
        H5garbage_collect();
        H5set_free_list_limits(0, 0, 0, 0, 0, 0);
        __lsan_disable();
    }
    ~hdf5_library_leaks_ignored() { __lsan_enable(); }
#else
    hdf5_library_leaks_ignored() {}
#endif
    hdf5_library_leaks_ignored(const hdf5_library_leaks_ignored&) = delete;
    hdf5_library_leaks_ignored& operator=(const hdf5_library_leaks_ignored&) = delete;
};

}  // namespace vxfr::testing

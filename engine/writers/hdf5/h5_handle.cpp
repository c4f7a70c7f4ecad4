#include "engine/writers/hdf5/h5_handle.h"

#include "engine/outputs/output_claim.h"
#include "engine/writers/hdf5/h5_serial.h"
#include "support/core/error.h"

#include <hdf5.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <type_traits>
#include <utility>

namespace vxfr::detail {

static_assert(std::is_same_v<hid_t, std::int64_t>, "identifiers are kept as 64-bit integers");
static_assert(std::is_same_v<herr_t, int>, "results are checked as int");

h5_handle::h5_handle(h5_handle&& other) noexcept
    : id_(std::exchange(other.id_, -1)), close_(other.close_), close_name_(other.close_name_) {}

h5_handle& h5_handle::operator=(h5_handle&& other) noexcept {
    if (this != &other) {
        reset();
        id_ = std::exchange(other.id_, -1);
        close_ = other.close_;
        close_name_ = other.close_name_;
    }
    return *this;
}

h5_handle::~h5_handle() { reset(); }

void h5_handle::reset() noexcept {
    const h5_serial held;
    if (id_ >= 0) close_(std::exchange(id_, -1));
}

void h5_handle::close() {
    if (id_ < 0) return;
    const h5_serial held;
    errno = 0;
    if (close_(std::exchange(id_, -1)) < 0) h5_fail(close_name_);
}

void h5_fail(const char* call) {
    const std::string message = std::string("HDF5: ") + call + " failed";
    if (errno != 0) throw platform_exception(error::io_failure, message);
    throw exception(error::io_failure, message);
}

void h5_check(herr_t result, const char* call) {
    if (result < 0) h5_fail(call);
}

h5_handle h5_owned(hid_t id, const char* call, h5_handle::closer release_with, const char* close_name) {
    if (id < 0) h5_fail(call);
    return h5_handle(id, release_with, close_name);
}

h5_handle h5_create_claimed(const std::string& name, const output_claim& claim, std::uint64_t user_block) {
    const h5_serial held;
    // An identifier the library could not close makes its shutdown at exit crash, so it is never
    // shut down: the process ends without it. This must precede the library's initialisation, that
    // is any other call of it, and fails harmlessly when someone else initialised it first.
    static const herr_t no_shutdown_at_exit = H5dont_atexit();
    (void)no_shutdown_at_exit;
    // The version of the headers we were built with; a mismatch with the loaded library is fatal.
    h5_check(H5check(), "H5check_version");
    h5_check(H5open(), "H5open");
    // Failures surface as exceptions; the library's own report on standard error would only
    // confuse a console user.
    h5_check(H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr), "H5Eset_auto2");
    errno = 0;
    const h5_handle creation = h5_owned(H5Pcreate(H5P_FILE_CREATE), "H5Pcreate", H5Pclose, "H5Pclose");
    if (user_block != 0) h5_check(H5Pset_userblock(creation.get(), user_block), "H5Pset_userblock");
    // The claim locks the file already; the library's own lock on it would fail against that one.
    const h5_handle access = h5_owned(H5Pcreate(H5P_FILE_ACCESS), "H5Pcreate", H5Pclose, "H5Pclose");
    h5_check(H5Pset_file_locking(access.get(), false, true), "H5Pset_file_locking");
    h5_handle file = h5_owned(H5Fcreate(name.c_str(), H5F_ACC_TRUNC, creation.get(), access.get()), "H5Fcreate",
                              H5Fclose, "H5Fclose");
    // The library opens by name: should something else stand there now, nothing more goes to it.
    void* handle = nullptr;
    if (H5Fget_vfd_handle(file.get(), H5P_DEFAULT, &handle) < 0 || handle == nullptr ||
        !claim.holds(*static_cast<int*>(handle)))
        throw exception(error::io_failure, name + " was replaced while it was being opened");
    return file;
}

int h5_descriptor(hid_t file) {
    const h5_serial held;
    void* handle = nullptr;
    if (H5Fget_vfd_handle(file, H5P_DEFAULT, &handle) < 0 || handle == nullptr) h5_fail("H5Fget_vfd_handle");
    return *static_cast<int*>(handle);
}

// This cannot help once a metadata write has failed: the library's metadata cache is left unable
// to flush at all, and the file's identifier stays open (see h5_create_claimed()).
void h5_divert_writes(hid_t file) noexcept {
    const h5_serial held;
    const hid_t access = H5Fget_access_plist(file);
    if (access < 0) return;
    const bool plain_file = H5Pget_driver(access) == H5FD_SEC2;
    H5Pclose(access);
    void* handle = nullptr;
    if (!plain_file || H5Fget_vfd_handle(file, H5P_DEFAULT, &handle) < 0 || handle == nullptr) return;
    const int sink = memfd_create("vx-abandoned-hdf5", MFD_CLOEXEC);
    if (sink < 0) return;
    dup2(sink, *static_cast<int*>(handle));
    close(sink);
}

}  // namespace vxfr::detail

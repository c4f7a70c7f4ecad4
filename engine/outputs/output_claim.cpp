/*
 * Holds a conversion's temporary output under an exclusive, non-blocking flock for as long as the
 * claim lives. The constructor opens, checks for a regular file, locks, then uses lstat to confirm
 * the locked file still stands at the name before emptying it. If the former holder renamed or
 * removed it meanwhile, it starts over. open_stream gives writers duplicates of the descriptor, so
 * their fclose leaves the lock in place. holds lets a caller check that a file opened by name is
 * the locked one.
 */
#include "engine/outputs/output_claim.h"

#include "engine/outputs/output_files.h"
#include "support/core/error.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

namespace vxfr {

namespace {

// Device and inode together identify a file, whatever name reached it.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

[[noreturn]] void refuse_open(const std::string& path) {
    // errno is saved at once because the folder check below may overwrite it. It is put back
    // before the final throw.
    const int cause = errno;
    // With O_NOFOLLOW, open fails with ELOOP at a symbolic link, and refuse_irregular then reports
    // what stands at the name.
    if (cause == ELOOP) refuse_irregular(path, "writing to");
    if (cause == ENOENT) {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code unknown;
        // A separate message is given only when the folder is surely missing. An error while
        // looking it up falls through to the general one.
        if (!folder.empty() && !std::filesystem::exists(folder, unknown) && !unknown)
            throw exception(error::io_failure,
                            "Failed to open output file: the folder " + folder.string() + " does not exist");
    }
    errno = cause;
    throw platform_exception(error::io_failure, "Failed to open output file");
}

// Closes the descriptor on every early throw. release hands it to whoever keeps it, leaving -1 so
// nothing is closed.
class descriptor_guard {
public:
    explicit descriptor_guard(int descriptor) : descriptor_(descriptor) {}
    descriptor_guard(const descriptor_guard&) = delete;
    descriptor_guard& operator=(const descriptor_guard&) = delete;
    ~descriptor_guard() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    int get() const { return descriptor_; }
    int release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_;
};

}  // namespace

output_claim::output_claim(const std::string& path) {
    // Only the identity check after locking repeats the loop. Each pass opens the name afresh,
    // possibly creating a new file there.
    for (;;) {
        // A device or FIFO is never opened at all: opening one can block or act on the device.
        refuse_irregular(path, "writing to");
        // No O_TRUNC: the file may be another conversion's, which only the lock tells.
        descriptor_guard claimed(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
        if (claimed.get() < 0) refuse_open(path);
        struct stat opened {};
        if (::fstat(claimed.get(), &opened) != 0)
            throw platform_exception(error::io_failure, "Failed to open output file");
        // refuse_irregular throws if the name still holds a non-regular entry. Otherwise the next
        // line refuses the descriptor itself.
        if (!S_ISREG(opened.st_mode)) {
            refuse_irregular(path, "writing to");
            // What stands at the name changed again since the open; the descriptor is still no file.
            throw exception(error::io_failure, "Not writing to " + path + ": it is not a regular file");
        }
        // LOCK_NB makes a second conversion fail at once instead of waiting for the first to
        // finish.
        if (::flock(claimed.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                throw exception(error::io_failure, path + " is being written by another conversion");
            throw platform_exception(error::io_failure, "Failed to lock output file " + path);
        }
        // The conversion that held the lock until now may have renamed the file to its final name
        // or removed it: only what stands at the name now may be emptied.
        struct stat named {};
        // On continue the guard closes the stale descriptor, dropping its lock, and the next open
        // reaches whatever now stands at the name.
        if (::lstat(path.c_str(), &named) != 0 || !same_file(named, opened)) continue;
        if (::ftruncate(claimed.get(), 0) != 0)
            throw platform_exception(error::io_failure, "Failed to empty output file " + path);
        // O_NONBLOCK was needed only so the open could not hang on a FIFO. Duplicates share these
        // status flags, so clearing it here lets later writes through any stream block normally.
        const int flags = ::fcntl(claimed.get(), F_GETFL);
        if (flags < 0 || ::fcntl(claimed.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            throw platform_exception(error::io_failure, "Failed to open output file");
        descriptor_ = claimed.release();
        return;
    }
}

// The moved-from claim keeps -1, so its destructor closes nothing.
output_claim::output_claim(output_claim&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

output_claim& output_claim::operator=(output_claim&& other) noexcept {
    if (this != &other) {
        // Closing the old descriptor releases the lock it held.
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

output_claim::~output_claim() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::FILE* output_claim::open_stream(const char* mode) const {
    // A duplicate shares the locked open file description. fclose on the stream closes only the
    // copy, and the lock lasts while descriptor_ stays open.
    descriptor_guard own(::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0));
    if (own.get() < 0) throw platform_exception(error::io_failure, "Failed to open output file");
    std::FILE* stream = ::fdopen(own.get(), mode);
    if (stream == nullptr) throw platform_exception(error::io_failure, "Failed to open output file");
    // Ownership passes to the stream only once fdopen has succeeded; until then the guard closes
    // the copy.
    own.release();
    return stream;
}

bool output_claim::holds(int descriptor) const {
    struct stat ours {};
    struct stat theirs {};
    // A failing fstat on either side gives false.
    return ::fstat(descriptor_, &ours) == 0 && ::fstat(descriptor, &theirs) == 0 && same_file(ours, theirs);
}

}  // namespace vxfr

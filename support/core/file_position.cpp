/*
 * Wraps ftello and fseeko so that positions and offsets are 64-bit, turns their failures into
 * exceptions, and tells from a stream's descriptor whether it can be repositioned.
 */
#include "support/core/file_position.h"

#include "support/core/error.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace vxfr {

std::uint64_t vx_ftell(std::FILE* stream) {
    off_t position = ftello(stream);
    if (position < 0) throw platform_exception(error::io_failure, "ftell failed");
    return static_cast<std::uint64_t>(position);
}

int vx_fseek(std::FILE* stream, std::int64_t offset, int origin) {
    if (fseeko(stream, static_cast<off_t>(offset), origin) != 0)
        throw platform_exception(error::io_failure, "fseek failed");
    return 0;
}

bool can_seek(std::FILE* stream) {
    const int descriptor = fileno(stream);
    if (descriptor < 0) return true;
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return false;
    // A regular file or block device must also accept an lseek to its current position; seeking by
    // zero from SEEK_CUR tests that without moving anything.
    return (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) && lseek(descriptor, 0, SEEK_CUR) >= 0;
}

}  // namespace vxfr

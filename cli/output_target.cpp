/*
 * Checks what the -o and -O names are before any conversion starts. find_output_target follows
 * symbolic links itself, one at a time, to the name they end at, and sorts that name by file type.
 * It refuses folders, block devices and link loops. Only a format that takes standard output, with
 * no limits given, may go into a FIFO, character device or socket. check_output_folder refuses an
 * -O that exists as something other than a folder. send_standard_output_to then points standard
 * output at a stream target, connecting to it when it is a socket.
 */
#include "cli/output_target.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vxconvert {

namespace fs = std::filesystem;

namespace {

// As many links as the kernel follows before it gives up with ELOOP.
constexpr int link_limit = 40;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// A socket file takes no open(); a stream socket listening there is connected to instead.
int connect_socket(const std::string& path) {
    sockaddr_un address{};
    // sun_path must also hold the terminating zero, so a path of exactly its size is refused; the
    // zero-initialised address supplies that zero.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_fd < 0) return -1;
    if (connect(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // errno is saved across close, which may overwrite it, so the caller sees why connect
        // failed.
        const int failure = errno;
        close(socket_fd);
        errno = failure;
        return -1;
    }
    return socket_fd;
}

}  // namespace

output_target find_output_target(const command_line& line) {
    const std::string& name = *line.output;
    fs::path path(name);
    fs::file_type type = fs::file_type::not_found;
    // Each pass resolves one link. A name that is still a link after link_limit resolutions counts
    // as a loop.
    for (int links = 0;; ++links) {
        std::error_code unknown;
        type = fs::symlink_status(path, unknown).type();
        // What cannot be looked at here is left to the conversion, which reports it when it opens.
        if (unknown || type != fs::file_type::symlink) break;
        if (links == link_limit) throw usage_error("the output " + quoted(name) + " is a loop of symbolic links");
        const fs::path target = fs::read_symlink(path, unknown);
        if (unknown) break;
        // A relative target is taken from the link's own folder: a link out/x pointing to y leads
        // to out/y.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }

    const char* stream_kind = nullptr;
    switch (type) {
    case fs::file_type::directory: throw usage_error("the output " + quoted(name) + " is a folder");
    case fs::file_type::block: throw usage_error("the output " + quoted(name) + " is a block device");
    case fs::file_type::fifo: stream_kind = "a FIFO"; break;
    case fs::file_type::character: stream_kind = "a character device"; break;
    case fs::file_type::socket: stream_kind = "a socket"; break;
    // Regular files, names not yet there and names that could not be looked at are all written as
    // files.
    default: return {path.string(), false};
    }
    const vxfr::output_format* format = vxfr::find_format(line.request.format);
    // A missing format, one without the standard_output option, or any limit makes a stream target
    // unusable.
    if (format == nullptr || !format->takes_option(vxfr::format_option::standard_output) || line.request.limits_given) {
        throw usage_error("the output " + quoted(name) + " is " + stream_kind +
                          ": only CSV without limits can be written into it");
    }
    return {path.string(), true};
}

void check_output_folder(const command_line& line) {
    if (!line.request.output_dir) return;
    std::error_code unknown;
    const fs::file_status found = fs::status(*line.request.output_dir, unknown);
    if (fs::exists(found) && !fs::is_directory(found)) {
        throw usage_error("the output folder " + quoted(*line.request.output_dir) + " is not a folder");
    }
}

bool send_standard_output_to(const std::string& stream) {
    std::error_code unknown;
    const bool socket = fs::is_socket(fs::status(stream, unknown));
    const int stream_fd = socket ? connect_socket(stream) : open(stream.c_str(), O_WRONLY | O_CLOEXEC);
    if (stream_fd < 0) return false;
    // Bytes already buffered for the old standard output are flushed there before the descriptor
    // is replaced, so they do not land in the stream.
    std::fflush(stdout);
    const bool moved = dup2(stream_fd, STDOUT_FILENO) >= 0;
    const int failure = errno;
    close(stream_fd);
    errno = failure;
    return moved;
}

}  // namespace vxconvert

/*
 * Builds the part and temporary names of split outputs, changes extensions, and refuses to write
 * or rename onto anything but a regular file. The names come from string work alone, around the
 * last "." after the last "/", so they keep the spelling of the given path. The refusal inspects
 * the entry itself without following links, so a symbolic link is reported as one.
 */
#include "engine/outputs/output_files.h"

#include "support/core/error.h"

#include <cstdio>
#include <filesystem>

namespace vxfr {

namespace {

namespace fs = std::filesystem;

// The regular and not_found cases never reach here, because refuse_irregular returns on them
// first.
const char* kind_of(fs::file_type type) {
    switch (type) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::symlink: return "a symbolic link";
    case fs::file_type::block: return "a block device";
    case fs::file_type::character: return "a character device";
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::socket: return "a socket";
    default: return "a special file";
    }
}

// Where the extension's "." is, or npos. Only the file name is searched, so that /d.x/run has
// no extension rather than the stem "/d".
std::size_t extension_dot(std::string_view path) {
    // For "/d.x/run" the dot at 2 comes before the slash at 4, so there is no extension.
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string_view::npos;
    return dot;
}

}  // namespace

numbered_name_frame frame_of_numbered_names(std::string_view path) {
    const std::size_t dot = extension_dot(path);
    // For "run." the trailing dot is dropped, giving stem "run", no extension, and parts like
    // "run-2". Without any dot, substr(0, npos) keeps the whole path as the stem.
    if (dot == std::string_view::npos || dot + 1 == path.size()) return {path.substr(0, dot), {}};
    return {path.substr(0, dot), path.substr(dot)};
}

std::string numbered_filename(std::string_view path, std::uint64_t number, int width, bool temporary) {
    const numbered_name_frame frame = frame_of_numbered_names(path);
    std::string digits = std::to_string(number);
    // Padding only adds zeros; a number longer than `width`, such as 12 at width 1, is never cut.
    if (width > 0 && digits.size() < static_cast<std::size_t>(width)) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    std::string name(frame.stem);
    name += temporary ? "-temp-" : "-";
    name += digits;
    name += frame.extension;
    return name;
}

std::string vx_change_extension(std::string_view path, std::string_view extension) {
    // "run.csv" becomes "run.npy", as do "run" and "run.": every case ends in exactly one "."
    // before the new extension.
    std::string changed(path.substr(0, extension_dot(path)));
    changed += '.';
    changed += extension;
    return changed;
}

int vx_rename(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()); }

int vx_remove(const std::string& path) { return std::remove(path.c_str()); }

void require_replaceable(const std::string& path) { refuse_irregular(path, "replacing"); }

void refuse_irregular(const std::string& path, const char* doing) {
    std::error_code unknown;
    const fs::file_type type = fs::symlink_status(path, unknown).type();
    // A missing entry passes, since the output is yet to be created. So does one whose type cannot
    // be read, and the write is then attempted.
    if (unknown || type == fs::file_type::not_found || type == fs::file_type::regular) return;
    throw exception(error::io_failure,
                    std::string("Not ") + doing + " " + path + ": it is " + kind_of(type) + ", not a regular file");
}

}  // namespace vxfr

/*
 * Supplies the shared test scaffolding: a temporary folder removed with everything in it, and
 * recordings built in memory and written to disk or to an anonymous temporary stream. It also runs
 * whole conversions from one settings record, builds the expected CSV text of numbered rows, and
 * offers small file-system and process helpers. A numbered sample holds one channel of
 * little-endian 32-bit values, each 10 times its row number counting from 1, and the expected CSV
 * rows mirror these. file_size_cap lowers the process's file size limit for its lifetime and
 * restores the limit and the signal handling when destroyed.
 */
#include "tests/engine/recording_fixture.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vxfr::testing {

namespace fs = std::filesystem;

temp_folder::temp_folder() {
    std::string pattern = (fs::temp_directory_path() / "vx-engine-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, giving a new folder that no other run shares.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temp_folder::~temp_folder() {
    std::error_code ignored;
    // Errors are ignored, so the destructor never throws.
    fs::remove_all(path_, ignored);
}

// Joined as plain text with no normalisation, so names such as ./sub/../run.csv reach the code
// under test as written.
std::string temp_folder::operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

std::vector<std::string> temp_folder::names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted so that lists taken before and after a run compare equal regardless of directory
    // order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> run_conversion(conversion_entry& format, std::FILE* input, std::string output_name,
                                        progress_callback progress, std::uint64_t callback_interval, vxfr::slice slice,
                                        vx::convert::options_t limits) {
    conversion_settings settings;
    settings.output_name = std::move(output_name);
    settings.progress = std::move(progress);
    settings.callback_interval = callback_interval;
    settings.slice = slice;
    settings.limits = limits;
    return format(input, std::move(settings)).files;
}

vxgen::recording make_recording(const numbered_sample& sample) {
    vxgen::recording r;
    r.version = '3';
    r.time_step = 0.001;
    r.record_spec = "<u32";
    r.channels = {vxgen::channel{0, 0.0, "", {}}};
    r.output_spec = sample.output_spec;
    r.comment = sample.comment;
    std::string payload;
    // For rows = 3 the payload is the values 10, 20 and 30, four bytes each.
    for (std::uint64_t n = 1; n <= sample.rows; ++n) payload += vxgen::le32(static_cast<std::uint32_t>(10 * n));
    r.chunks = vxgen::split_into_chunks(0, payload, sample.chunk_bytes);
    return r;
}

vxgen::recording corrupt_after_two_rows() {
    vxgen::recording r = make_recording(numbered_sample{});
    r.record_spec = "<u16,0:u16";
    // The third value is 30 | 1 << 16, which is 65566 and sets a bit in its upper 16 bits.
    r.chunks = vxgen::split_into_chunks(0, vxgen::le32(10) + vxgen::le32(20) + vxgen::le32(30 | 1u << 16), 8);
    return r;
}

std::string numbered_row(std::uint64_t n) {
    char row[64];
    // For n = 7 this writes 0007, 0070.0 followed by CR LF.
    std::snprintf(row, sizeof row, "%04llu, %06.1f\r\n", static_cast<unsigned long long>(n),
                  10.0 * static_cast<double>(n));
    return row;
}

std::string numbered_csv(const std::string& comment, const std::vector<std::uint64_t>& numbers) {
    std::string text = comment;
    for (std::uint64_t n : numbers) text += numbered_row(n);
    return text;
}

vx::owned_file input_of(const vxgen::recording& recording) {
    const std::string bytes = vxgen::write(recording);
    vx::owned_file file(std::tmpfile());
    if (!file) throw std::runtime_error("tmpfile failed");
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0) {
        throw std::runtime_error("writing the recording failed");
    }
    // Flushed and rewound so the converter reads every byte from the start.
    std::rewind(file.get());
    return file;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Sized from the file first, so a shorter read leaves the stream failed and throws.
    std::string bytes(fs::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in) throw std::runtime_error("cannot read " + path);
    return bytes;
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::size_t open_descriptor_count() {
    const fs::directory_iterator entries("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(fs::begin(entries), fs::end(entries)));
}

bool make_socket_file(const std::string& path) {
    const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket_fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most one byte fewer than sun_path is copied, leaving the zeroed last byte as the
    // terminator; closing the socket leaves its file in place.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool bound = bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(socket_fd);
    return bound;
}

file_size_cap::file_size_cap(std::uint64_t bytes) {
    struct rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    previous_ = limit.rlim_cur;
    limit.rlim_cur = bytes;
    // Only the soft limit changes; the hard limit is kept.
    setrlimit(RLIMIT_FSIZE, &limit);
    // Otherwise the write past the limit ends the process instead of failing.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
}

file_size_cap::~file_size_cap() {
    struct rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previous_;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous_handler_);
}

}  // namespace vxfr::testing

#pragma once
// What the engine tests share: temporary output folders, recordings made in memory with vxgen,
// and file contents.

#include "engine/conversion/conversion_settings.h"
#include "support/core/owned_file.h"
#include "tools/vxgen/vxgen.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vxfr::testing {

// A fresh folder, removed with everything in it at the end of the test.
class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const;
    // The names of the entries, sorted.
    std::vector<std::string> names() const;

private:
    std::string path_;
};

// One channel, one unsigned 32-bit value per record; record n (from 1) holds 10 n. Each row
// prints as "0001, 0010.0\r\n": 14 bytes.
struct numbered_sample {
    std::uint64_t rows = 3;
    std::string comment = "% n, value\r\n";  // 12 bytes
    std::string output_spec = "{n:04.0f},{ch0[0]:06.1f}";
    std::size_t chunk_bytes = 8;  // two records per chunk
};

vxgen::recording make_recording(const numbered_sample& sample);
// A numbered recording whose third record has a marker that does not hold its value: rows 1 and
// 2, then the reader gives up.
vxgen::recording corrupt_after_two_rows();
// The row of record n as the default output specification prints it.
std::string numbered_row(std::uint64_t n);
// The header text followed by the rows of the given record numbers.
std::string numbered_csv(const std::string& comment, const std::vector<std::uint64_t>& numbers);

// One conversion through `format` with these settings and every other one at its default.
std::vector<std::string> run_conversion(conversion_entry& format, std::FILE* input, std::string output_name,
                                        progress_callback progress, std::uint64_t callback_interval, vxfr::slice slice,
                                        vx::convert::options_t limits);

// An anonymous temporary file holding the recording, positioned at its start.
vx::owned_file input_of(const vxgen::recording& recording);

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);
// Open descriptors of this process, to show that a failed run leaves none behind.
std::size_t open_descriptor_count();
// While it lives, no file of this process grows past `bytes`, as on a disk that fills up there: a
// write past it fails with EFBIG (27, "File too large") where a full disk gives ENOSPC. A device
// standing in for the output cannot serve: outputs are regular files only.
class file_size_cap {
public:
    explicit file_size_cap(std::uint64_t bytes);
    ~file_size_cap();
    file_size_cap(const file_size_cap&) = delete;
    file_size_cap& operator=(const file_size_cap&) = delete;

private:
    std::uint64_t previous_;
    void (*previous_handler_)(int);
};

// Leaves a Unix socket file at `path`, as a server that has gone away does; false when it cannot.
bool make_socket_file(const std::string& path);

}  // namespace vxfr::testing

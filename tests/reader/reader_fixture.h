#pragma once
// Opens vxgen recordings as real stdio streams and pulls their rows.

#include "reader/reader.h"
#include "support/core/owned_file.h"
#include "tools/vxgen/vxgen.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vxfr::testing {

// An anonymous temporary file holding the bytes, positioned at its start.
vx::owned_file stream_of(const std::string& bytes);
// A seekable, unbuffered stream over the bytes whose reads fail with EIO from byte `fail_at` on,
// as a failing disk's would.
vx::owned_file failing_stream_of(const std::string& bytes, std::size_t fail_at);
// what() of the failure a read error of the input raises: code 3 and the system's reason.
std::string read_error_what(int reason);
// A seekable, unbuffered stream over the bytes with no file descriptor behind it.
vx::owned_file stream_without_descriptor_of(const std::string& bytes);

struct opened_reader {
    vx::owned_file file;
    vx_metrics metrics{};
    std::unique_ptr<Reader> reader;
};

// Builds a reader on the bytes, reporting to `driver` when one is given; construction errors propagate.
std::unique_ptr<opened_reader> open_reader(const std::string& bytes, driver_progress* driver = nullptr);
std::unique_ptr<opened_reader> open_reader(const vxgen::recording& recording, driver_progress* driver = nullptr);

// what() of the reader's construction failure on the recording, or "" when it builds.
std::string construction_failure(const vxgen::recording& recording);

// Every row the reader yields, as the values of its output columns.
std::vector<std::vector<double>> all_rows(Reader& reader);

// A minimal usable recording of the given version: channels as given, one "<u8" record each.
vxgen::recording basic_recording(char version);

}  // namespace vxfr::testing

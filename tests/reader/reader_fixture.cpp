/*
 * Supplies stdio streams for Reader tests: a temporary file holding the bytes, or a fopencookie
 * stream over an in-memory source whose reads fail with EIO from a chosen offset. It also opens
 * readers, captures construction errors, drains rows, and builds a baseline recording.
 */
#include "tests/reader/reader_fixture.h"

#include "support/core/error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace vxfr::testing {

namespace {

// The cookie behind a failing stream. The stream owns it, and failing_close deletes it.
struct failing_source {
    std::string bytes;
    std::size_t position = 0;
    std::size_t fail_at = 0;
};

ssize_t failing_read(void* cookie, char* buffer, size_t size) {
    auto* source = static_cast<failing_source*>(cookie);
    // Once the position reaches fail_at, every read fails, including one starting exactly there.
    if (source->position >= source->fail_at) {
        errno = EIO;
        return -1;
    }
    // A read stops at fail_at or at the end of the bytes, whichever comes first. Past the end it
    // returns 0, which stdio takes as end of file.
    const std::size_t end = std::min(source->fail_at, source->bytes.size());
    const std::size_t n = source->position < end ? std::min(size, end - source->position) : 0;
    std::memcpy(buffer, source->bytes.data() + source->position, n);
    source->position += n;
    return static_cast<ssize_t>(n);
}

// Computes the new position from SEEK_SET, SEEK_CUR or the end, and writes it back through *offset
// as fopencookie requires.
int failing_seek(void* cookie, off64_t* offset, int whence) {
    auto* source = static_cast<failing_source*>(cookie);
    const off64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<off64_t>(source->position)
                                              : static_cast<off64_t>(source->bytes.size());
    source->position = static_cast<std::size_t>(base + *offset);
    *offset = static_cast<off64_t>(source->position);
    return 0;
}

int failing_close(void* cookie) {
    delete static_cast<failing_source*>(cookie);
    return 0;
}

}  // namespace

vx::owned_file failing_stream_of(const std::string& bytes, std::size_t fail_at) {
    auto source = std::make_unique<failing_source>(failing_source{bytes, 0, fail_at});
    // No write function is given, so writes to the stream fail.
    const cookie_io_functions_t functions{failing_read, nullptr, failing_seek, failing_close};
    vx::owned_file stream(fopencookie(source.get(), "rb", functions));
    if (!stream) throw std::runtime_error("fopencookie failed");
    // Ownership passes to the stream only after fopencookie succeeds. Until then, a failure frees
    // the source through the unique_ptr.
    source.release();
    // Unbuffered, so that the failure surfaces exactly at fail_at.
    std::setvbuf(stream.get(), nullptr, _IONBF, 0);
    return stream;
}

// For example, EIO gives "3: Unknown error reading file (5: ...)" with the system's text for 5.
std::string read_error_what(int reason) {
    return "3: Unknown error reading file (" + std::to_string(reason) + ": " + std::strerror(reason) + ")";
}

vx::owned_file stream_without_descriptor_of(const std::string& bytes) {
    // fail_at is the largest size_t, so reads never fail; a cookie stream has no descriptor.
    return failing_stream_of(bytes, std::numeric_limits<std::size_t>::max());
}

vx::owned_file stream_of(const std::string& bytes) {
    vx::owned_file file(std::tmpfile());
    if (!file) throw std::runtime_error("tmpfile failed");
    // fwrite is skipped for empty bytes, which would write 0 items and look like a failure.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        throw std::runtime_error("fwrite failed");
    // Rewinds so the reader starts at byte 0 of the file just written.
    std::rewind(file.get());
    return file;
}

std::unique_ptr<opened_reader> open_reader(const std::string& bytes, driver_progress* driver) {
    // Held on the heap so that the addresses of file and metrics, which the reader receives, stay
    // fixed.
    auto opened = std::make_unique<opened_reader>();
    opened->file = stream_of(bytes);
    opened->reader = Reader::from(opened->file.get(), &opened->metrics, driver);
    return opened;
}

std::unique_ptr<opened_reader> open_reader(const vxgen::recording& recording, driver_progress* driver) {
    return open_reader(vxgen::write(recording), driver);
}

std::string construction_failure(const vxgen::recording& recording) {
    try {
        // The reader is discarded; only whether construction throws matters.
        open_reader(recording);
    } catch (const exception& e) {
        return e.what();
    }
    return "";
}

std::vector<std::vector<double>> all_rows(Reader& reader) {
    std::vector<std::vector<double>> rows;
    // Each record refreshes what every column's value pointer points to, so the values are copied
    // before the next call. A null return ends the rows.
    while (reader.return_record() != nullptr) {
        std::vector<double> row;
        for (const Replacement& column : reader.outputs) row.push_back(*column.value);
        rows.push_back(std::move(row));
    }
    return rows;
}

vxgen::recording basic_recording(char version) {
    vxgen::recording r;
    r.version = version;
    r.time_step = 0.5;
    r.record_spec = "<u8";
    // Version 1 numbers its channel 1; the other versions use 0.
    const std::int64_t first = version == '1' ? 1 : 0;
    r.channels = {vxgen::channel{first, 0.0, "", std::nullopt}};
    r.output_spec = "{t},{ch" + std::to_string(first) + "[0]}";
    r.comment = "% Time, Value\r\n";
    return r;
}

}  // namespace vxfr::testing

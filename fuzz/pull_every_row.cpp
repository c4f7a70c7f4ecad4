#include "pull_every_row.h"

#include "reader/reader.h"
#include "support/core/error.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Enough rows to cover every chunk of a small input, bounded for inputs that loop.
constexpr std::size_t row_limit = 100000;

// How a pass takes the rows: one record at a time, in blocks of changing sizes, or both in turn.
enum class pulling { by_record, in_blocks, taking_turns };

// Block sizes cycled through, so that blocks end at every kind of place in a chunk.
constexpr std::array<std::size_t, 6> block_sizes{1, 5, 64, 2, 17, 256};

// What a pass saw: after each row, a hash of every value up to it, so that two passes compare
// over the rows both gave.
struct pass {
    std::vector<std::uint64_t> hashes;
    bool raised = false;
};

void add_row(pass& seen, const double* row, std::size_t width) {
    std::uint64_t hash = seen.hashes.empty() ? 14695981039346656037ull : seen.hashes.back();
    const auto* bytes = reinterpret_cast<const unsigned char*>(row);
    for (std::size_t i = 0; i < width * sizeof(double); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    seen.hashes.push_back(hash);
}

pass pull(std::FILE* input, pulling how, bool count_ahead) {
    pass seen;
    try {
        vxfr::vx_metrics metrics{};
        auto reader = vxfr::Reader::from(input, &metrics, nullptr);
        // Counting ahead reads the file by position and must leave the stream where it was.
        if (count_ahead) (void)reader->rows_in_recording();
        const std::size_t width = reader->column_count();
        std::vector<double> rows(block_sizes.back() * width);
        for (std::size_t call = 0; seen.hashes.size() < row_limit; ++call) {
            if (how == pulling::by_record || (how == pulling::taking_turns && call % 2 == 0)) {
                if (!reader->next_row(rows.data())) break;
                add_row(seen, rows.data(), width);
                continue;
            }
            const std::size_t wanted = block_sizes[call % block_sizes.size()];
            const std::size_t got = reader->return_rows(rows.data(), wanted);
            for (std::size_t r = 0; r < got; ++r) add_row(seen, rows.data() + r * width, width);
            if (got < wanted) break;
        }
    } catch (const vxfr::exception&) {
        seen.raised = true;
    }
    return seen;
}

// The same bytes give the same rows however they are read and taken. A pass that raised may have
// lost the rows of its last block, so only the rows both passes gave are compared.
void expect_same_rows(const pass& reference, const pass& other, const char* what) {
    const std::size_t common = std::min(reference.hashes.size(), other.hashes.size());
    const bool same_rows = common == 0 || reference.hashes[common - 1] == other.hashes[common - 1];
    const bool same_count = reference.raised || other.raised || reference.hashes.size() == other.hashes.size();
    if (same_rows && same_count) return;
    std::fprintf(stderr, "%s: %zu rows%s, by record from memory: %zu rows%s; first %zu rows %s\n", what,
                 other.hashes.size(), other.raised ? " then an error" : "", reference.hashes.size(),
                 reference.raised ? " then an error" : "", common, same_rows ? "agree" : "differ");
    std::abort();
}

// A memory stream has no descriptor: chunks left behind are read back by seeking the stream.
pass pull_from_memory(const std::uint8_t* data, std::size_t size) {
    // fmemopen refuses a size of 0.
    std::FILE* input = size > 0 ? fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : std::tmpfile();
    if (input == nullptr) std::abort();
    pass seen = pull(input, pulling::by_record, false);
    std::fclose(input);
    return seen;
}

bool write_all(int descriptor, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(descriptor, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A file in memory with a descriptor: it seeks, and chunks left behind are read by position.
pass pull_from_file(const std::uint8_t* data, std::size_t size) {
    const int descriptor = memfd_create("recording", MFD_CLOEXEC);
    if (descriptor < 0 || !write_all(descriptor, data, size) || ::lseek(descriptor, 0, SEEK_SET) != 0) std::abort();
    std::FILE* input = fdopen(descriptor, "rb");
    if (input == nullptr) std::abort();
    pass seen = pull(input, pulling::in_blocks, true);
    std::fclose(input);
    return seen;
}

// A pipe cannot seek: every chunk is read as it comes. An input the pipe holds is written before
// the reading starts; a larger one by a thread.
pass pull_from_pipe(const std::uint8_t* data, std::size_t size) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) std::abort();
    const bool fits = static_cast<std::size_t>(::fcntl(ends[1], F_GETPIPE_SZ)) >= size;
    std::thread writer;
    const auto write_and_close = [=] {
        write_all(ends[1], data, size);
        ::close(ends[1]);
    };
    if (fits) {
        write_and_close();
    } else {
        writer = std::thread(write_and_close);
    }
    std::FILE* input = fdopen(ends[0], "rb");
    if (input == nullptr) std::abort();
    pass seen = pull(input, pulling::taking_turns, true);
    // What the reader left unread, so that the writer ends.
    for (char rest[4096]; writer.joinable();) {
        const ssize_t n = ::read(ends[0], rest, sizeof rest);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) writer.join();
    }
    std::fclose(input);
    return seen;
}

}  // namespace

void pull_every_row(const std::uint8_t* data, std::size_t size) {
    const pass reference = pull_from_memory(data, size);
    expect_same_rows(reference, pull_from_file(data, size), "in blocks from a file");
    pull_from_pipe(data, size);
}

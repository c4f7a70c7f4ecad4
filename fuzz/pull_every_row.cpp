#include "pull_every_row.h"

#include "reader/reader.h"
#include "support/core/error.h"
#include "tools/vxgen/piped_stream.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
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

// A file in memory with a descriptor: it seeks, and chunks left behind are read by position.
pass pull_from_file(const std::uint8_t* data, std::size_t size) {
    const int descriptor = memfd_create("recording", MFD_CLOEXEC);
    std::FILE* input = descriptor < 0 ? nullptr : fdopen(descriptor, "w+b");
    if (input == nullptr || std::fwrite(data, 1, size, input) != size || std::fseek(input, 0, SEEK_SET) != 0)
        std::abort();
    pass seen = pull(input, pulling::in_blocks, true);
    std::fclose(input);
    return seen;
}

// A pipe cannot seek: every chunk is read as it comes.
pass pull_from_pipe(const std::uint8_t* data, std::size_t size) {
    const vxgen::piped_stream input(std::string_view(reinterpret_cast<const char*>(data), size));
    return pull(input.get(), pulling::taking_turns, true);
}

}  // namespace

void pull_every_row(const std::uint8_t* data, std::size_t size) {
    const pass reference = pull_from_memory(data, size);
    expect_same_rows(reference, pull_from_file(data, size), "in blocks from a file");
    expect_same_rows(reference, pull_from_pipe(data, size), "in turns from a pipe");
}

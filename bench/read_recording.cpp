// Reads a recording to its end and prints "ROWS SECONDS": the reader-only figure that the
// whole-conversion benchmarks are set beside. Rows come in blocks, as the conversions take them.

#include "reader/reader.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: read_recording FILE\n");
        return 2;
    }
    std::FILE* input = std::fopen(argv[1], "rb");
    if (input == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<char> read_buffer(vxfr::input_buffer_bytes);
    std::setvbuf(input, read_buffer.data(), _IOFBF, read_buffer.size());
    const auto start = std::chrono::steady_clock::now();
    vxfr::vx_metrics metrics{};
    auto reader = vxfr::Reader::from(input, &metrics, nullptr);
    // The block size of the conversion driver: 16384 values, at most 4096 rows.
    const std::size_t width = std::max<std::size_t>(1, reader->outputs.size());
    const std::size_t block_rows = std::clamp<std::size_t>(16384 / width, 1, 4096);
    std::vector<double> block(block_rows * width);
    unsigned long long rows = 0;
    // Every value is read, by an XOR: a chain of floating-point adds would cost more than decoding.
    std::uint64_t sink = 0;
    for (;;) {
        const std::size_t got = reader->return_rows(block.data(), block_rows);
        for (std::size_t i = 0; i < got * reader->outputs.size(); ++i) sink ^= std::bit_cast<std::uint64_t>(block[i]);
        rows += got;
        if (got < block_rows) break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu %.3f\n", rows, seconds + (sink == 42 ? 1e-12 : 0.0));
    std::fclose(input);
    return 0;
}

// Reads a recording to its end and prints "ROWS SECONDS": the reader-only figure that the
// whole-conversion benchmarks are set beside.

#include "reader/reader.h"

#include <chrono>
#include <cstdio>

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
    const auto start = std::chrono::steady_clock::now();
    vxfr::vx_metrics metrics{};
    auto reader = vxfr::Reader::from(input, &metrics, nullptr);
    unsigned long long rows = 0;
    double sink = 0;
    while (reader->return_record() != nullptr) {
        for (const vxfr::Replacement& column : reader->outputs) sink += *column.value;
        ++rows;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu %.3f\n", rows, seconds + (sink == 0.123456789 ? 1e-12 : 0.0));
    std::fclose(input);
    return 0;
}

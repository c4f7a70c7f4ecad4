// Prints the bins a plot reduces a recording to, so that other tools can check them and time them:
//   vxplotbins BINS RECORDING               the whole recording, in the pass that surveys it
//   vxplotbins BINS RECORDING FIRST STOP    rows FIRST to STOP (from 0, STOP excluded)
// First "rows R rows_per_bin W bins B columns C", then a line per bin: for each column its
// minimum and maximum as the 16 hex digits of the doubles' bits, so that a reader gets the very
// values and not a decimal rounding of them.

#include "engine/inspect/plot_reduction.h"
#include "reader/reader.h"
#include "reader/recording_input.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

std::uint64_t number_argument(const char* text) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0') throw std::invalid_argument(std::string("not a number: ") + text);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: vxplotbins BINS RECORDING [FIRST STOP]\n");
        return 2;
    }
    try {
        const std::size_t bins = number_argument(argv[1]);
        const vxfr::recording_input input(argv[2]);
        vxfr::vx_metrics metrics{};
        const auto reader = vxfr::Reader::from(input.get(), &metrics, nullptr);
        const vxfr::plot_reduction reduction =
            argc == 3 ? vxfr::survey_and_reduce(*reader, metrics, bins, {}).reduction
                      : vxfr::reduce_rows(*reader, number_argument(argv[3]), number_argument(argv[4]), bins, {});
        std::printf("rows %" PRIu64 " rows_per_bin %" PRIu64 " bins %zu columns %zu\n", reduction.rows(),
                    reduction.rows_per_bin(), reduction.bins(), reduction.columns());
        for (std::size_t b = 0; b < reduction.bins(); ++b) {
            for (std::size_t c = 0; c < reduction.columns(); ++c)
                std::printf("%s%016" PRIx64 " %016" PRIx64, c == 0 ? "" : " ",
                            std::bit_cast<std::uint64_t>(reduction.min(b, c)),
                            std::bit_cast<std::uint64_t>(reduction.max(b, c)));
            std::printf("\n");
        }
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "vxplotbins: %s\n", failure.what());
        return 1;
    }
}

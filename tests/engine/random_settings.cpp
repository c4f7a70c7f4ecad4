/*
 * Draws conversion settings for randomized conversions. A progress interval is always set; the
 * row, size and file-count limits and the slice are set only on some draws, and the slice's end is
 * either a drawn row or the largest row number.
 */
#include "tests/engine/random_settings.h"

#include <cstdint>

namespace vxfr::testing {

conversion_settings random_settings(rng_t& rng) {
    constexpr std::uint64_t all_bits = ~std::uint64_t{0};
    conversion_settings settings;
    settings.callback_interval = 1 + pick(rng, 600);
    if (chance(rng, 40)) settings.limits.row_count_limit = 1 + pick(rng, 120);
    if (chance(rng, 40)) settings.limits.file_size_limit = 1 + pick(rng, 6000);
    if (chance(rng, 20)) settings.limits.max_output_files = 1 + pick(rng, 4);
    // A step of 0 stands for 1.
    if (chance(rng, 40))
        settings.slice = {pick(rng, 40), chance(rng, 50) ? 20 + pick(rng, 300) : all_bits, pick(rng, 4)};
    return settings;
}

}  // namespace vxfr::testing

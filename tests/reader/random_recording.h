#pragma once
// Random headers and recordings for vxgen: every version, odd field widths, markers (now and then
// a corrupt one), processing lists, output specifications in both row modes.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vxfr::testing {

using rng_t = std::mt19937_64;

inline std::uint64_t pick(rng_t& rng, std::uint64_t below) {
    return std::uniform_int_distribution<std::uint64_t>(0, below - 1)(rng);
}
inline bool chance(rng_t& rng, unsigned percent) { return pick(rng, 100) < percent; }
template <class T>
const T& one_of(rng_t& rng, const std::vector<T>& items) {
    return items[pick(rng, items.size())];
}

struct generated {
    std::string bytes;
    bool corrupt = false;
};

generated random_recording(rng_t& rng);

}  // namespace vxfr::testing

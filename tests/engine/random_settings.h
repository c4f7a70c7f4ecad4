#pragma once
// Random output limits, slices and progress intervals for whole conversions of random recordings:
// they end files and runs of rows inside a block of rows as well as on its edges.

#include "engine/conversion/conversion_settings.h"
#include "tests/reader/random_recording.h"

namespace vxfr::testing {

conversion_settings random_settings(rng_t& rng);

}  // namespace vxfr::testing

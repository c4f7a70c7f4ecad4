#pragma once
// A format the product does not have, for builds that link the table of formats in
// added_format.cpp in place of the product's: "tally" (files *.tly), one record number per line.
// Every caller that reads the table offers it; one that kept its own list of formats would not.

#include "engine/conversion/conversion_settings.h"
#include "engine/writers/output_format.h"

namespace vxfr::testing {

inline constexpr auto tally_format = static_cast<DEVezoVerurizurFormat>(4);

conversion_entry vx_to_tally;

}  // namespace vxfr::testing

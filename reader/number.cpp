/*
 * Equality compares the double conversions, so different bits that convert to one value compare
 * equal.
 */
#include "reader/number.h"

namespace vxfr {

bool operator==(const Number& a, const Number& b) { return static_cast<double>(a) == static_cast<double>(b); }

bool operator!=(const Number& a, const Number& b) { return static_cast<double>(a) != static_cast<double>(b); }

}  // namespace vxfr

#pragma once
// ASCII renderings of the typographic characters people type into numeric fields and units.

#include <string>

namespace vx {

// Appends the ASCII form of the UTF-8 bytes [first, last) to `out`: characters of the
// transliteration table by their replacement, other ASCII as is, anything else as "?". A sequence
// cut off by `last` is one "?"; nothing at or after `last` is read.
void _to_human(const char* first, const char* last, std::string& out);

}  // namespace vx

#pragma once
// The pieces of JSON that vxconvert writes for scripts.

#include <string>
#include <string_view>

namespace vxconvert {

// `text` as a JSON string, quotes included: quote, backslash and control characters escaped,
// ill-formed UTF-8 replaced by U+FFFD so that every parser takes it.
std::string json_string(std::string_view text);

// The shortest text that reads back as the same double; null for NaN and the infinities, which
// JSON cannot spell.
std::string json_number(double value);

}  // namespace vxconvert

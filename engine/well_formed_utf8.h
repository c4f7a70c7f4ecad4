#pragma once
// Header texts come from instruments as bytes; readers that insist on UTF-8 (MATLAB's char
// arrays, JSON parsers) get them with every ill-formed sequence replaced by U+FFFD.

#include <cstdint>
#include <string>
#include <string_view>

namespace vxfr {

struct utf8_characters {
    std::string text;
    std::uint32_t count = 0;  // characters, each replacement counting as one
};

// Each maximal ill-formed subpart becomes one U+FFFD, as Unicode recommends.
utf8_characters well_formed_utf8(std::string_view text);

}  // namespace vxfr

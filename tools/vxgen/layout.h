#pragma once
// One pair of functions per file layout; vxgen.cpp picks the pair by the version character.

#include "tools/vxgen/vxgen.h"

#include <string>
#include <string_view>

namespace vxgen::detail {

std::string v1_header(const recording& r);
void append_v1_chunk(std::string& out, const chunk& c);

std::string v2_header(const recording& r);
void append_v2_chunk(std::string& out, const chunk& c);

std::string v3_header(const recording& r);
void append_v3_chunk(std::string& out, const chunk& c);

// A 16-bit length followed by the text; `what` names the field in the error.
void append_string(std::string& out, std::string_view text, const char* what);

}  // namespace vxgen::detail

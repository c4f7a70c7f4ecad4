#pragma once
// One column's printf conversion of a double, compiled once. The common conversions (%e, %f, %g
// and their upper-case forms with an optional precision) are written with std::to_chars, which
// gives exactly the characters printf gives in the "C" locale at a fraction of its cost, and %e
// and %f first try the faster exact path of decimal_fast_path.h; every other conversion (flags,
// widths, %a) goes through snprintf.

#include "engine/text/decimal_fast_path.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vxfr {

class value_format {
public:
    // A complete printf format for one double, as header derivation makes them ("%.10e").
    explicit value_format(std::string printf_format);

    // The most write_fast() writes.
    static constexpr std::size_t fast_chars = decimal_fast_path_chars;

    // Writes the value as printf(format, value) writes it at `out`, which has room for
    // fast_chars, and returns the end; null when this format or value needs append().
    char* write_fast(char* out, double value) const;
    // Appends the value as printf(format, value) writes it; false when formatting failed.
    bool append(std::string& out, double value) const;

private:
    std::string printf_format_;
    bool fast_ = false;
    char conversion_ = 0;  // 'e', 'f' or 'g' on the fast path
    bool upper_ = false;
    int precision_ = 6;
};

}  // namespace vxfr

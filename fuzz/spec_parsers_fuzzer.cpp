// Feeds one input to the three header text parsers and the column-name helpers, and applies
// every parsed operation list, so that the sanitizers see any bad read, overflow or undefined
// conversion. A few properties that the rest of the reader relies on are checked as well.

#include "reader/output_spec.h"
#include "reader/processing_spec.h"
#include "reader/record_spec.h"
#include "support/core/string_view_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>

namespace {

void check(bool property) {
    if (!property) std::abort();
}

// A column format goes to printf after a "%": it must be a single conversion of a double.
bool is_double_conversion(std::string_view format) {
    if (format.empty()) return true;
    const char conversion = format.back();
    return std::string_view("fFeEaAgG").find(conversion) != std::string_view::npos &&
           format.find_first_not_of("-+ #0123456789.l") == format.size() - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A private copy of exactly `size` bytes, so AddressSanitizer sees any read past the end.
    const auto bytes = std::make_unique<char[]>(size);
    std::copy(data, data + size, bytes.get());
    const std::string_view text(bytes.get(), size);

    const auto records = vxfr::vx_parse_Record_list(text);
    check(records.size() <= size / 2);

    for (const double constant : {0.0, -1.5, std::numeric_limits<double>::quiet_NaN()}) {
        const auto lists = vxfr::vx_parse_Operation_list_list(text, constant);
        for (const auto& list : lists) {
            for (const double x : {0.0, -3.75, 1e300, -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()}) {
                static_cast<void>(vxfr::apply_operations(x, list));
            }
        }
    }

    for (const vxfr::Replacement& column : vxfr::vx_parse_Replacement_list(text)) {
        check(!column.name.empty() && is_double_conversion(column.format) && column.value == nullptr);
    }

    for (const std::string_view line : vxfr::string_view_split(text, "\r\n")) {
        check(!line.empty());
        const std::string_view stripped = vxfr::string_view_rstrip(vxfr::string_view_lstrip(line, "%#/ \t"), " \t");
        check(vxfr::string_view_identifier(stripped).size() == stripped.size());
    }
    return 0;
}

/*
 * Parses the text of a processing specification into lists of arithmetic operations and applies
 * one such list to a raw value. Each list is a run of operator letters, and lists are separated by
 * ':'. Each letter is followed either by 'C', which takes the channel constant, or by a number.
 * The parser packs all lists into one operation_lists block, and apply_operations later walks a
 * single list of it from left to right.
 */
#include "reader/processing_spec.h"

#include "reader/text_scan.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vxfr {
namespace {

// Converting a double outside the int64 range to int64 is undefined behaviour, so "&" saturates
// such values (infinities included) to the nearest limit and takes NaN as 0.
std::int64_t truncate_to_int64(double x) {
    constexpr double two_to_63 = 9223372036854775808.0;
    if (std::isnan(x)) return 0;
    if (x >= two_to_63) return std::numeric_limits<std::int64_t>::max();
    if (x < -two_to_63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

// The letters c, f and s ignore their operand; the parser still reads one for them.
constexpr std::string_view operator_letters = "&*+-/^cfs";

}  // namespace

operation_lists parse_operation_lists(std::string_view text, double constant) {
    operation_lists lists;
    std::size_t pos = 0;
    while (true) {
        pos = detail::skip_spaces(text, pos);
        while (pos < text.size() && operator_letters.find(text[pos]) != std::string_view::npos) {
            // The operand starts as the constant, so "C" needs nothing more; with constant 2,
            // "*C+1.5:/1e3" gives {*2, +1.5} and {/1000}.
            Operation operation{text[pos], constant};
            if (pos + 1 < text.size() && text[pos + 1] == 'C') {
                pos += 2;
            } else {
                const auto operand = detail::scan_double(text.substr(pos + 1));
                // An operator with neither 'C' nor a readable number makes the whole text
                // unusable, not just that list.
                if (operand.length == 0) return {};
                operation.operand = operand.value;
                pos += 1 + operand.length;
            }
            lists.add(operation);
        }
        // Closed even when empty, so an empty text gives one empty list.
        lists.close_list();

        pos = detail::skip_spaces(text, pos);
        if (pos == text.size()) break;
        // Anything but ':' after a list rejects the text.
        if (text[pos] != ':') return {};
        ++pos;
        if (pos == text.size()) {
            // A trailing ':' still opens a list: "*2:" gives {*2} and an empty one.
            lists.close_list();
            break;
        }
    }
    // Grown by doubling, the lists would keep up to twice their room for the whole conversion.
    lists.shrink_to_fit();
    return lists;
}

std::vector<std::vector<Operation>> vx_parse_Operation_list_list(std::string_view text, double constant) {
    const operation_lists flat = parse_operation_lists(text, constant);
    std::vector<std::vector<Operation>> lists;
    for (std::size_t i = 0; i < flat.size(); ++i) lists.emplace_back(flat[i].begin(), flat[i].end());
    return lists;
}

double apply_operations(double x, std::span<const Operation> operations) {
    for (const Operation& operation : operations) {
        const double a = operation.operand;
        switch (operation.op) {
        case '+': x = x + a; break;
        case '-': x = x - a; break;
        case '*': x = x * a; break;
        case '/': x = x / a; break;
        case '^': x = std::pow(x, a); break;
        // Both sides are truncated toward zero first: 7.9 & 3 becomes 7 & 3 = 3.
        case '&': x = static_cast<double>(truncate_to_int64(x) & truncate_to_int64(a)); break;
        case 'c': x = std::ceil(x); break;
        case 'f': x = std::floor(x); break;
        case 's': x = std::sqrt(x); break;
        default: break;  // the parser makes no other letter
        }
    }
    return x;
}

}  // namespace vxfr

#pragma once
// Processing specification: per value field, the arithmetic steps from raw number to value,
// for example "*C+1.5:/1e3".

#include <string_view>
#include <vector>

namespace vxfr {

struct Operation {
    char op = 0;
    double operand = 0.0;
};

// Empty when the text is unusable; a usable text gives at least one list.
std::vector<std::vector<Operation>> vx_parse_Operation_list_list(std::string_view text, double constant);

// Applies one list of operations, in order, to x.
double apply_operations(double x, const std::vector<Operation>& operations);

}  // namespace vxfr

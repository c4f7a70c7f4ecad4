#pragma once
// Processing specification: per value field, the arithmetic steps from raw number to value,
// for example "*C+1.5:/1e3".

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vxfr {

struct Operation {
    char op = 0;
    double operand = 0.0;
};

// All lists of one specification in one block: a specification of megabytes holds millions of
// lists, most of them short or empty, and a vector each would cost several times its text.
class operation_lists {
public:
    std::size_t size() const { return ends_.size(); }
    std::span<const Operation> operator[](std::size_t list) const {
        const std::size_t begin = list == 0 ? 0 : ends_[list - 1];
        return std::span<const Operation>(operations_).subspan(begin, ends_[list] - begin);
    }

    void add(const Operation& operation) { operations_.push_back(operation); }
    // Closes the list that the operations added since the last close form.
    void close_list() { ends_.push_back(static_cast<std::uint32_t>(operations_.size())); }
    void shrink_to_fit() {
        operations_.shrink_to_fit();
        ends_.shrink_to_fit();
    }

private:
    std::vector<Operation> operations_;
    // Where each list ends in operations_. A header text is far below 4 GiB, so 32 bits count its
    // operations.
    std::vector<std::uint32_t> ends_;
};

// No lists when the text is unusable; a usable text gives at least one.
operation_lists parse_operation_lists(std::string_view text, double constant);

// The same lists, one vector each.
std::vector<std::vector<Operation>> vx_parse_Operation_list_list(std::string_view text, double constant);

// Applies one list of operations, in order, to x.
double apply_operations(double x, std::span<const Operation> operations);

}  // namespace vxfr

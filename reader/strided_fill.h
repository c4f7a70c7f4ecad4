#pragma once
// One column of a block of rows: values[i * stride] = value_of(i) for i in [from, to), in order.

#include <cstddef>

namespace vxfr::detail {

// Two rows a step: the loop's counting and branching are shared by two values.
template <class ValueOf>
void fill_strided(std::size_t from, std::size_t to, double* values, std::size_t stride, ValueOf value_of) {
    std::size_t i = from;
    for (; i + 1 < to; i += 2) {
        const double first = value_of(i);
        const double second = value_of(i + 1);
        values[i * stride] = first;
        values[(i + 1) * stride] = second;
    }
    if (i < to) values[i * stride] = value_of(i);
}

}  // namespace vxfr::detail

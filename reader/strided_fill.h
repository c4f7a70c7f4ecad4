#pragma once
// One column of a block of rows: values[i * stride] = value_of(i) for i in [from, to), in order.

#include <cstddef>

namespace vxfr::detail {

// Four rows a step: the loop's counting and branching are shared by four values. Out of line, so
// that a caller filling one value, as row-by-row decoding does, stays small enough to inline.
template <class ValueOf>
[[gnu::noinline]] void fill_strided_rows(std::size_t from, std::size_t to, double* values, std::size_t stride,
                                         ValueOf value_of) {
    std::size_t i = from;
    for (; i + 3 < to; i += 4) {
        const double v0 = value_of(i);
        const double v1 = value_of(i + 1);
        const double v2 = value_of(i + 2);
        const double v3 = value_of(i + 3);
        values[i * stride] = v0;
        values[(i + 1) * stride] = v1;
        values[(i + 2) * stride] = v2;
        values[(i + 3) * stride] = v3;
    }
    for (; i < to; ++i) values[i * stride] = value_of(i);
}

template <class ValueOf>
void fill_strided(std::size_t from, std::size_t to, double* values, std::size_t stride, ValueOf value_of) {
    if (to - from == 1)
        values[from * stride] = value_of(from);
    else
        fill_strided_rows(from, to, values, stride, value_of);
}

}  // namespace vxfr::detail

#include "engine/writers/gathered_rows.h"

#include <algorithm>

namespace vxfr {

void gathered_rows::reset(std::size_t columns, std::size_t capacity) {
    columns_ = columns;
    capacity_ = std::max<std::size_t>(1, capacity);
    if (const std::size_t values = capacity_ * columns_; values != allocated_) {
        filling_ = vx::make_large_block<double>(values);
        handed_ = vx::make_large_block<double>(values);
        allocated_ = values;
    }
    rows_ = 0;
}

std::span<double> gathered_rows::free_space() const {
    return {filling_.get() + rows_ * columns_, (capacity_ - rows_) * columns_};
}

std::size_t gathered_rows::append_some(const double* rows, std::size_t count) {
    const std::size_t taken = std::min(count, capacity_ - rows_);
    double* const end = filling_.get() + rows_ * columns_;
    // Rows decoded into the free space lie there already, or further on when rows between were
    // left out; copying forward is safe either way.
    if (rows != end) std::copy(rows, rows + taken * columns_, end);
    rows_ += taken;
    return taken;
}

}  // namespace vxfr

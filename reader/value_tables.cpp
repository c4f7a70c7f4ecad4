#include "reader/value_tables.h"

namespace vxfr {

void value_tables::allocate(std::size_t doubles_per_table) {
    for (std::size_t i = 0; i < table_count; ++i) {
        // The array form of make_unique value-initialises: every slot starts at 0.
        blocks_[i] = std::make_unique<ValueTable[]>(doubles_per_table);
        pointers_[i] = blocks_[i].get();
    }
}

}  // namespace vxfr

#pragma once
// The reader's value tables: each one zero-filled heap block that the reader owns, seen by the
// column bindings and the driver as plain pointers.

#include "reader/parsed.h"

#include <array>
#include <cstddef>
#include <memory>

namespace vxfr {

class value_tables {
public:
    // Every table becomes a fresh block of `doubles_per_table` zeros.
    void allocate(std::size_t doubles_per_table);

    ValueTable* operator[](std::size_t table) const { return pointers_[table]; }
    // All table_count pointers, null before allocate().
    ValueTable* const* data() const { return pointers_.data(); }

private:
    std::array<std::unique_ptr<ValueTable[]>, table_count> blocks_;
    std::array<ValueTable*, table_count> pointers_{};
};

}  // namespace vxfr

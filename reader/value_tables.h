#pragma once
// The reader's value tables: zero-filled memory that the reader owns, seen by the column bindings
// and the driver as plain pointers.

#include "reader/parsed.h"

#include <array>
#include <cstddef>

namespace vxfr {

class value_tables {
public:
    value_tables() = default;
    ~value_tables();
    value_tables(const value_tables&) = delete;
    value_tables& operator=(const value_tables&) = delete;

    // Every table becomes a fresh block of `doubles_per_table` zeros; throws std::bad_alloc.
    void allocate(std::size_t doubles_per_table);

    ValueTable* operator[](std::size_t table) const { return pointers_[table]; }
    // All table_count pointers, null before allocate().
    ValueTable* const* data() const { return pointers_.data(); }

private:
    void release();

    // The tables share one block mapped from the system, whose pages hold zeros and take memory
    // only once written. Every table is as long as the most value lists a channel has, and a header
    // may give millions, but only the tables of the channels present are written, and only up to
    // their value fields.
    void* block_ = nullptr;
    std::size_t block_bytes_ = 0;
    std::array<ValueTable*, table_count> pointers_{};
};

}  // namespace vxfr

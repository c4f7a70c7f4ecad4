#pragma once
// Rows gathered in a block for the second thread to write, in two blocks that take turns: one
// fills while the other is written out. The driver may decode rows straight into the free space
// at the end of the filling block; rows handed back from there are taken where they lie, without
// a copy.

#include "engine/writers/write_behind.h"
#include "support/core/large_block.h"

#include <cstddef>
#include <span>
#include <utility>

namespace vxfr {

class gathered_rows {
public:
    // Starts an empty block of `capacity` rows of `columns` values. The blocks are allocated once
    // for a size and never cleared, and rows still to be taken from the block handed over last
    // stay where they are.
    void reset(std::size_t columns, std::size_t capacity);

    // Where the next rows may be decoded: the rest of the filling block, at least one row.
    std::span<double> free_space() const;
    // Takes `count` rows, calling `when_full()` each time the block fills; that must hand it over.
    template <class WhenFull>
    void append(const double* rows, std::size_t count, WhenFull when_full) {
        while (count > 0) {
            const std::size_t taken = append_some(rows, count);
            rows += taken * columns_;
            count -= taken;
            if (full()) when_full();
        }
    }
    bool full() const { return rows_ == capacity_; }
    std::size_t rows() const { return rows_; }
    const double* data() const { return filling_.get(); }

    // Waits for the block handed over before, then hands this one to the second thread, where
    // `write(values, rows)` writes it out, and starts an empty block.
    template <class Write>
    void hand_over(write_behind& writes, Write write) {
        writes.hand_over(filling_, handed_,
                         [this, rows = rows_, write = std::move(write)] { write(handed_.get(), rows); });
        rows_ = 0;
    }

private:
    // Takes up to `count` rows, as many as the block has room for; returns how many.
    std::size_t append_some(const double* rows, std::size_t count);

    vx::large_block<double> filling_;
    vx::large_block<double> handed_;
    std::size_t columns_ = 0;
    std::size_t capacity_ = 0;   // rows
    std::size_t allocated_ = 0;  // values of each block
    std::size_t rows_ = 0;       // in the filling block
};

}  // namespace vxfr

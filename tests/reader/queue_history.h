#pragma once
// Everything a queue under test was given, kept beside it with the queue's read position, so that
// what the queue yields can be compared with what went in.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxfr::test {

template <typename Unit>
class queue_history {
public:
    using units = std::vector<Unit>;

    void put(const units& more) { history_.insert(history_.end(), more.begin(), more.end()); }
    // The n units a read must yield; the read position moves past them.
    units get(std::uint64_t n) {
        units next = written(read_, n);
        read_ += n;
        return next;
    }

    std::uint64_t size() const { return history_.size(); }
    units unread() const { return written(read_, history_.size() - read_); }

private:
    units written(std::uint64_t from, std::uint64_t n) const {
        auto first = history_.begin() + static_cast<std::ptrdiff_t>(from);
        return units(first, first + static_cast<std::ptrdiff_t>(n));
    }

    units history_;
    std::uint64_t read_ = 0;
};

}  // namespace vxfr::test

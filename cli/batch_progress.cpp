/*
 * Weighs each recording's done fraction by its byte size: update adds only the change to a running
 * sum, finish pins a recording at 1 and ignores later updates, and fraction divides that sum by
 * the total weight.
 */
#include "cli/batch_progress.h"

#include <algorithm>

namespace vxconvert {

batch_progress::batch_progress(const std::vector<std::uint64_t>& sizes)
    : done_(sizes.size(), 0.0), finished_flags_(sizes.size(), false) {
    weights_.reserve(sizes.size());
    for (const std::uint64_t size : sizes) {
        weights_.push_back(static_cast<double>(std::max<std::uint64_t>(size, 1)));
        total_weight_ += weights_.back();
    }
}

void batch_progress::update(std::size_t index, double fraction) {
    if (finished_flags_[index]) return;
    fraction = fraction > 0.0 ? std::min(fraction, 1.0) : 0.0;
    // Only the change is added, so no sum over all recordings is needed: a weight of 1000 moving
    // from 0.25 to 0.5 adds 250.
    done_weight_ += (fraction - done_[index]) * weights_[index];
    done_[index] = fraction;
}

void batch_progress::finish(std::size_t index) {
    if (finished_flags_[index]) return;
    update(index, 1.0);
    finished_flags_[index] = true;
    ++finished_;
}

double batch_progress::fraction() const {
    if (finished_ == weights_.size()) return 1.0;
    return total_weight_ > 0.0 ? std::min(done_weight_ / total_weight_, 1.0) : 0.0;
}

}  // namespace vxconvert

#pragma once
// The share of a whole vxconvert run that is done, while several recordings convert at once.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vxconvert {

class batch_progress {
public:
    // The recordings' sizes in bytes weigh their shares, so a large recording half done counts
    // for more than a small one finished. An empty or unreadable recording weighs one byte.
    explicit batch_progress(const std::vector<std::uint64_t>& sizes);

    // The fraction of recording `index` done; clamped to 0..1, NaN reads as 0.
    void update(std::size_t index, double fraction);
    // Recording `index` needs nothing more: converted, failed or refused.
    void finish(std::size_t index);

    double fraction() const;
    std::size_t finished() const noexcept { return finished_; }
    std::size_t size() const noexcept { return weights_.size(); }

private:
    std::vector<double> weights_;
    std::vector<double> done_;
    std::vector<bool> finished_flags_;
    double total_weight_ = 0.0;
    double done_weight_ = 0.0;
    std::size_t finished_ = 0;
};

}  // namespace vxconvert

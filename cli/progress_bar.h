#pragma once
// The progress bar vxconvert draws on a terminal.

#include <string>
#include <string_view>

namespace vxconvert {

// "label [########------------]  42%" in at most `width` columns (the label is shortened from the
// left when it does not fit). The fraction is clamped to 0..1; one that is not a number shows 0.
std::string progress_line(std::string_view label, double fraction, std::size_t width);

class progress_bar {
public:
    // Draws on the descriptor with plain writes, past any stdio buffer, so that console notes
    // held back in a buffered stream never land in the middle of the bar.
    explicit progress_bar(int descriptor);

    // Redraws the line when the whole percentage changes.
    void show(std::string_view label, double fraction);
    // Blanks the line; the next show draws afresh.
    void clear();

private:
    void put(std::string_view text) const;

    int descriptor_;
    int shown_percent_ = -1;
};

}  // namespace vxconvert

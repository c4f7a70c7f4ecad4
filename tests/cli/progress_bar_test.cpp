/*
 * Checks how progress_line lays out a label, a bar of # and - cells and a right-aligned
 * percentage, one table row per case. The rows pin how the fraction is clamped, how the label is
 * cut from its front, and the narrowest and widest bars.
 */
#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vxconvert {
namespace {

struct line_case {
    const char* label;
    double fraction;
    std::size_t width;
    const char* line;
};

TEST(ProgressBar, FitsTheLineToTheWidth) {
    const double not_a_number = std::numeric_limits<double>::quiet_NaN();
    // At 0.999 the bar fills 15 of 16 cells and shows 99%, so both round down. A fraction above 1
    // shows 100%, and one below 0 or NaN shows 0%.
    const line_case cases[] = {
        {"run.vx", 0.42, 40, "run.vx [######----------]  42%"},
        {"run.vx", 0.0, 40, "run.vx [----------------]   0%"},
        {"run.vx", 0.999, 40, "run.vx [###############-]  99%"},
        {"run.vx", 1.0, 40, "run.vx [################] 100%"},
        {"run.vx", 1.7, 40, "run.vx [################] 100%"},
        {"run.vx", -0.2, 40, "run.vx [----------------]   0%"},
        {"run.vx", not_a_number, 40, "run.vx [----------------]   0%"},
        {"/data/long/path/to/recording.vx", 0.5, 30, "...rding.vx [#####------]  50%"},
        {"/data/µV/run.vx", 0.5, 33, "...V/run.vx [######-------]  50%"},  // never half a character
        {"run.vx", 0.5, 200, "run.vx [####################--------------------]  50%"},
        {"run.vx", 0.5, 5, "[-]  50%"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.fraction) + " " + std::to_string(c.width));
        const std::string line = progress_line(c.label, c.fraction, c.width);
        EXPECT_EQ(line, c.line);
    }
}

}  // namespace
}  // namespace vxconvert

/*
 * Checks that batch progress weighs each recording by its byte size. Finishing counts a recording
 * in full and only once, late updates are ignored, and odd fractions and empty recordings keep the
 * result between 0 and 1.
 */
#include "cli/batch_progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vxconvert {
namespace {

TEST(BatchProgress, WeighsEachRecordingBySize) {
    batch_progress progress({300, 100});
    EXPECT_DOUBLE_EQ(progress.fraction(), 0.0);
    progress.update(1, 0.5);
    // Recording 1 is 100 of 400 bytes: half of it adds 50.
    EXPECT_DOUBLE_EQ(progress.fraction(), 50.0 / 400.0);
    progress.update(0, 0.5);
    // 150 from recording 0 plus 50 from recording 1 gives 200.
    EXPECT_DOUBLE_EQ(progress.fraction(), 200.0 / 400.0);
    progress.finish(1);
    // Finishing counts recording 1's full 100: 150 + 100.
    EXPECT_DOUBLE_EQ(progress.fraction(), 250.0 / 400.0);
    EXPECT_EQ(progress.finished(), 1u);
    progress.update(1, 0.1);  // a late report of a finished recording changes nothing
    EXPECT_DOUBLE_EQ(progress.fraction(), 250.0 / 400.0);
    progress.finish(0);
    // Finishing the same recording twice counts it once.
    progress.finish(0);
    EXPECT_EQ(progress.finished(), 2u);
    EXPECT_DOUBLE_EQ(progress.fraction(), 1.0);
}

TEST(BatchProgress, OddFractionsAndEmptyRecordingsStayInRange) {
    batch_progress progress({0, 0, 2});
    progress.update(0, std::numeric_limits<double>::quiet_NaN());
    progress.update(1, -3.0);
    EXPECT_DOUBLE_EQ(progress.fraction(), 0.0);
    progress.update(2, 7.0);
    // Weights 1, 1 and 2 make 4; NaN and -3 count as 0, and 7 is capped at 1, so 2 of 4.
    EXPECT_DOUBLE_EQ(progress.fraction(), 2.0 / 4.0);  // an empty recording weighs one byte
    progress.finish(0);
    progress.finish(1);
    EXPECT_DOUBLE_EQ(progress.fraction(), 1.0);
    EXPECT_EQ(progress.finished(), 2u);
}

}  // namespace
}  // namespace vxconvert

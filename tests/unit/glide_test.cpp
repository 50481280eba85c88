#include "ffb/glide.hpp"

#include <gtest/gtest.h>

#include "tests/support/fake_clock.hpp"

namespace ffb {
namespace {

using testing::FakeClock;

TEST(Glide, AGroupStillBeingWrittenKeepsTheGlideReadyForItsValues) {
    FakeClock clock(10.0);
    Glide glide(0);
    EXPECT_EQ(glide.level(3000, true, 0, clock), 3000);
    // The telemetry worker began a reset, then was held up before writing the values that
    // move the force: the glide must still be there when they land.
    for (int tick = 0; tick < 3; ++tick) {
        clock.advance(0.008);
        EXPECT_EQ(glide.level(3000, true, 1, clock), 3000);
        EXPECT_TRUE(glide.active());
    }
    clock.advance(0.008);
    EXPECT_EQ(glide.level(9000, true, 2, clock), 3000 + GLIDE_LEVEL_STEP);
    EXPECT_EQ(GLIDE_LEVEL_STEP, 524);
}

}  // namespace
}  // namespace ffb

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
        clock.time += 0.008;
        EXPECT_EQ(glide.level(3000, true, 1, clock), 3000);
        EXPECT_TRUE(glide.active());
    }
    clock.time += 0.008;
    EXPECT_EQ(glide.level(9000, true, 2, clock), 3000 + GLIDE_LEVEL_STEP);
    EXPECT_EQ(GLIDE_LEVEL_STEP, 524);
}

TEST(Glide, AClockSetBackNeitherEndsNorStretchesItBeyondTheLimit) {
    FakeClock clock(100.0);
    Glide glide(0);
    glide.level(0, false, 0, clock);
    std::int16_t computed = 20000;
    int ticks = 0;
    clock.time += 0.008;
    glide.level(computed, true, 0, clock);
    clock.time = 50.0;  // an hour back would do the same
    for (; glide.active(); ++ticks) {
        clock.time += 0.008;
        computed = -computed;  // a force the glide cannot meet
        glide.level(computed, true, 0, clock);
    }
    EXPECT_GE(ticks, 250);
    EXPECT_LE(ticks, 252);
    EXPECT_EQ(glide.level(computed, true, 0, clock), computed);
}

}  // namespace
}  // namespace ffb

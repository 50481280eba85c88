/*
 * Drives wheel discovery, start-up and single force ticks against a fake wheel and clock. The fake
 * logs device calls and effect updates, so the tests can compare whole call sequences and the
 * levels written. ffb_start must succeed before the ticks run. A tick's velocity is its position
 * less the one kept in last_pos by the tick before, so the order of positions in a test decides
 * its results.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "fakes/fake_clock.hpp"
#include "fakes/fake_wheel.hpp"
#include "ffb/force_loop.hpp"
#include "ffb/force_model.hpp"

namespace ffb {
namespace {

using testing::FakeClock;
using testing::FakeWheel;
using Calls = std::vector<std::string>;

TEST(FindWheel, WithNoJoysticksMakesNoHapticCall) {
    FakeWheel wheel(std::vector<testing::FakeJoystick>{});
    EXPECT_FALSE(find_wheel(wheel));
    EXPECT_EQ(wheel.calls, Calls{"count"});
}

TEST(FindWheel, ClosesEveryRejectedCandidateHapticFirst) {
    FakeWheel wheel({
        {.opens = false},
        {.has_haptic = false},
        {.caps = 1u << 1},
        {},
        {},
    });
    EXPECT_TRUE(find_wheel(wheel));
    // Joystick 0 doesn't open, so nothing is closed for it; 1 has no haptic part, so just the
    // joystick is closed; 2 opens both but is turned down after the query. 3 is accepted and stays
    // open, and 4 is not tried.
    EXPECT_EQ(wheel.calls,
              (Calls{"count", "open_joystick 0", "open_joystick 1", "open_haptic", "close_joystick",
                     "open_joystick 2", "open_haptic", "query", "close_haptic", "close_joystick",
                     "open_joystick 3", "open_haptic", "query"}));
}

TEST(FfbStart, WithoutAWheelWritesTheOneLineAndStops) {
    FakeWheel wheel({testing::FakeJoystick{.has_haptic = false}});
    State state;
    FakeClock clock;
    FfbWorker worker{state, wheel, clock};
    std::ostringstream out;
    EXPECT_FALSE(ffb_start(worker, out));
    EXPECT_EQ(out.str(), "nenhum volante com force feedback encontrado\n");
    EXPECT_TRUE(wheel.updates.empty());
}

TEST(FfbStart, RunsOneEndlessEffectAtGainSixtyThenSweepsAndBuildsTheDetector) {
    FakeWheel wheel;
    State state;
    FakeClock clock;
    FfbWorker worker{state, wheel, clock};
    std::ostringstream out;
    ASSERT_TRUE(ffb_start(worker, out));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(wheel.calls, (Calls{"init", "count", "open_joystick 0", "open_haptic", "query",
                                  "new_effect", "set_gain 60", "run_effect 7", "query"}));
    EXPECT_EQ(worker.effect_id, 7);
    EXPECT_EQ(worker.last_pos, 0);
    EXPECT_EQ(wheel.updates.size(), 41u);
    ASSERT_TRUE(worker.event_detector);
    EXPECT_EQ(worker.event_detector->prev_time, clock.time);  // after the sweep
}

class FfbTick : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ffb_start(worker, out));
        wheel.updates.clear();  // the sweep's
    }

    std::int16_t tick_at(std::int16_t pos) {
        wheel.position = pos;
        ffb_tick(worker);
        return wheel.last_level();
    }

    FakeWheel wheel;
    State state;
    FakeClock clock;
    // Works on the three objects above, which must be declared first so that they are built before
    // it and destroyed after it.
    FfbWorker worker{state, wheel, clock};
    std::ostringstream out;
};

TEST_F(FfbTick, InsideTheBandOnlyTheDamperActs) {
    // From 0 to 100 is a step of +100, so the damper's force is negative; from 100 to -49 is -149,
    // so it turns positive.
    EXPECT_EQ(tick_at(100), level_from_force(-state.K_VEL.load() * 100 / 1500));
    EXPECT_EQ(tick_at(100), 0);  // no motion, no spring
    EXPECT_EQ(tick_at(-49), level_from_force(state.K_VEL.load() * 149 / 1500));
}

TEST_F(FfbTick, WritesOneUpdatePerTickWithTheDirectionUntouched) {
    tick_at(0);
    // A step of 5000 is past the damper's limit of 1500, so it pushes back in full; the repeat has
    // no motion and leaves the spring alone.
    tick_at(5000);
    tick_at(5000);
    ASSERT_EQ(wheel.updates.size(), 3u);
    for (const auto& update : wheel.updates) {
        EXPECT_EQ(update.type, DirectionType::cartesian);
        EXPECT_EQ(update.dir0, 1);
    }
    EXPECT_GT(wheel.updates[2].level, 0);  // spring carries the sign of the position
    EXPECT_GT(wheel.updates[2].level, wheel.updates[1].level);  // the damper held it back
}

TEST_F(FfbTick, AFirstReadingOffCentreSaturatesTheDamperOnce) {
    state.K.store(0.0);
    // Cancels the fixed 0.075 that the spring's floor adds to MIN_FORCE.
    state.MIN_FORCE.store(-0.075);  // no spring, so the damper shows alone
    EXPECT_EQ(tick_at(-3000), level_from_force(state.K_VEL.load()));
    EXPECT_EQ(tick_at(-3000), 0);
}

TEST_F(FfbTick, DisabledTicksWriteZeroAndStillTrackThePosition) {
    state.enabled.store(false);
    EXPECT_EQ(tick_at(20000), 0);
    EXPECT_EQ(tick_at(-20000), 0);
    EXPECT_EQ(worker.last_pos, -20000);
    state.enabled.store(true);
    // The position kept while disabled makes this step 0, so the damper adds nothing and the level
    // is the spring's alone.
    EXPECT_LT(tick_at(-20000), 0);
    EXPECT_EQ(wheel.updates.size(), 3u);
}

TEST_F(FfbTick, ANonFiniteCoefficientGivesLevelZero) {
    state.K.store(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(tick_at(30000), 0);
    // An infinite sum also gives 0, unlike a large finite one, which is clamped to full level.
    state.K.store(std::numeric_limits<double>::infinity());
    EXPECT_EQ(tick_at(30000), 0);
}

TEST_F(FfbTick, TheSumIsClampedToFullLevel) {
    state.K.store(10.0);
    EXPECT_EQ(tick_at(32767), 32767);
    EXPECT_EQ(tick_at(-32768), -32767);
}

}  // namespace
}  // namespace ffb

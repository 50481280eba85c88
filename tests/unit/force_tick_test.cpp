#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "ffb/force_model.hpp"
#include "ffb/force_tick.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/ffb_rig.hpp"
#include "tests/support/game_sending.hpp"

namespace ffb {
namespace {

using testing::FakeClock;
using testing::FakeWheel;
using testing::FfbRig;

// The one clamp on the way to the wheel, then the level: truncated toward zero, within range,
// and 0 for a sum that is not a number.
TEST(LevelOfASum, IsClampedOnceTruncatedTowardZeroAndStaysInRange) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double sum;
        std::int16_t level;
    };
    for (const Case c :
         {Case{0.5, 16383}, Case{-0.5, -16383}, Case{1.0, 32767}, Case{-1.0, -32767},
          Case{1.7, 32767}, Case{-7.2, -32767}, Case{0.99 / 32767, 0}, Case{-0.99 / 32767, 0},
          Case{std::numeric_limits<double>::quiet_NaN(), 0}, Case{inf, 0}, Case{-inf, 0}}) {
        SCOPED_TRACE(c.sum);
        EXPECT_EQ(level_from_force(force_from_sum(c.sum)), c.level);
    }
}

class FfbTick : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::game_sending(state);
        ASSERT_TRUE(ffb_start(rig.worker, out));
        wheel.updates.clear();  // the sweep's
    }

    // One tick at `pos`, with `settings` as the value in force.
    std::int16_t tick_at(std::int16_t pos) {
        wheel.position = pos;
        rig.tick(settings);
        return wheel.last_level();
    }

    FfbRig rig;
    FakeWheel& wheel = rig.wheel;
    State& state = rig.state;
    FakeClock& clock = rig.clock;
    Settings settings;
    std::ostringstream out;
};

TEST_F(FfbTick, InsideTheBandOnlyTheDamperActs) {
    EXPECT_EQ(tick_at(100), level_from_force(-settings.K_VEL * 100 / 1500));
    EXPECT_EQ(tick_at(100), 0);  // no motion, no spring
    EXPECT_EQ(tick_at(-49), level_from_force(settings.K_VEL * 149 / 1500));
}

TEST_F(FfbTick, WritesOneUpdatePerTickWithTheDirectionUntouched) {
    tick_at(0);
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
    settings.K = 0.0;
    settings.MIN_FORCE = -0.075;  // no spring, so the damper shows alone
    EXPECT_EQ(tick_at(-3000), level_from_force(settings.K_VEL));
    EXPECT_EQ(tick_at(-3000), 0);
}

TEST_F(FfbTick, DisabledTicksWriteZeroAndStillTrackThePosition) {
    state.enabled.store(false);
    EXPECT_EQ(tick_at(20000), 0);
    EXPECT_EQ(tick_at(-20000), 0);
    EXPECT_EQ(rig.worker.tick->last_pos, -20000);
    state.enabled.store(true);
    EXPECT_LT(tick_at(-20000), 0);
    EXPECT_EQ(wheel.updates.size(), 3u);
}

TEST_F(FfbTick, ANonFiniteCoefficientGivesLevelZero) {
    settings.K = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(tick_at(30000), 0);
    settings.K = std::numeric_limits<double>::infinity();
    EXPECT_EQ(tick_at(30000), 0);
}

TEST_F(FfbTick, TheSumIsClampedToFullLevel) {
    settings.K = 10.0;
    EXPECT_EQ(tick_at(32767), 32767);
    EXPECT_EQ(tick_at(-32768), -32767);
}

TEST_F(FfbTick, InsideTheBandTheTipVibrationStillActs) {
    state.mass.store(1000.0);
    state.total_mass.store(1500.0);
    state.pitch.store(-8.0);
    clock.time = 1000.0625;  // the 4 Hz sine at its peak
    EXPECT_EQ(tick_at(0), level_from_force(0.015));
    EXPECT_EQ(tick_at(0), 491);
}

TEST_F(FfbTick, DisabledTicksLeaveTheDetectorAndTheStuckTimerAlone) {
    const EventDetector before = rig.worker.tick->event_detector;
    state.enabled.store(false);
    state.engine_started.store(false);
    state.gear.store(2);
    state.wheel_slip.store(0.9);
    state.speed.store(30.0);
    for (int i = 0; i < 3; ++i) {
        clock.advance(0.5);
        EXPECT_EQ(tick_at(0), 0);
    }
    const EventDetector& detector = rig.worker.tick->event_detector;
    EXPECT_EQ(detector.prev_engine_started, before.prev_engine_started);
    EXPECT_EQ(detector.prev_gear, before.prev_gear);
    EXPECT_EQ(detector.prev_speed, before.prev_speed);
    EXPECT_EQ(detector.prev_time, before.prev_time);
    EXPECT_TRUE(detector.active_jolts().empty());
    EXPECT_EQ(state.stuck_since.load(), std::nullopt);

    state.enabled.store(true);
    tick_at(0);
    EXPECT_EQ(detector.active_jolts().size(), 2u);  // engine off, gear shift
    EXPECT_EQ(detector.prev_time, clock.mono);
    EXPECT_EQ(state.stuck_since.load(), clock.mono);
}

// Every term at once, for one telemetry state, position and time, worked out by hand.
TEST(FfbTickWorked, LevelOfATippingTractorBrakingOnAField) {
    FfbRig rig({testing::FakeJoystick{}}, 0.0);
    FakeWheel& wheel = rig.wheel;
    State& state = rig.state;
    FakeClock& clock = rig.clock;
    state.speed.store(10.0);
    state.rpm.store(1200.0);  // 14 Hz at 0.0125
    state.pitch.store(-9.0);  // pitch factor 0.7, less 0.3 for the tipping risk
    state.mass.store(10000.0);
    state.total_mass.store(16000.0);  // mass ratio 0.6
    state.wheel_slip.store(0.5);
    state.stuck_since.store(2.0);
    state.is_on_field.store(true);
    state.gear.store(3);
    testing::game_sending(state);
    std::ostringstream out;
    ASSERT_TRUE(ffb_start(rig.worker, out));
    wheel.positions = {16000, 16384};
    clock.advance(3.0 - clock.time);
    rig.tick();

    clock.advance(0.125);
    state.speed.store(9.5);  // -4 per second
    rig.tick();
    // spring     0.174875 x 1.114 (speed 9.5) x 0.4 (pitch)     = +0.0779243
    // damper     -0.0596 x 384 / 1500                           = -0.0152576
    // rpm        sin(2 pi 14 t) = -1, x 0.0125                  = -0.0125
    // idle       -1 x 0.02 x (1 - 9.5 / 15)                     = -0.0073333
    // stuck      sin(2 pi 9 t) = 0.7071, x 0.05                 = +0.0353553
    // tip        sin(2 pi 4 t) = 0                              =  0
    // field      (0.7071 + 0.7071) x 0.5 x 0.02                 = +0.0141421
    // bias       -4 x 0.02 x 5 / 100                            = -0.004
    // engine brake  sin(2 pi 6 t) = -1, x 0.05 x 5 / 100        = -0.0025
    // sum 0.0858308, level 2812
    EXPECT_EQ(wheel.last_level(), 2812);
}

TEST(FfbTickNonFinite, ATelemetryValueThatPoisonsTheSumHoldsTheWheelAtRest) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double speed, rpm;
        std::int16_t pos;
    };
    for (const Case& c : {Case{std::nan(""), 0.0, 20000}, Case{-inf, 0.0, 20000},
                          Case{-inf, 800.0, 0}, Case{0.0, 800.0, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.speed << " " << c.rpm << " " << c.pos);
        FfbRig rig({testing::FakeJoystick{}}, 0.01);
        testing::game_sending(rig.state);
        std::ostringstream out;
        ASSERT_TRUE(ffb_start(rig.worker, out));
        rig.state.speed.store(c.speed);
        rig.state.rpm.store(c.rpm);
        rig.wheel.positions = {c.pos, c.pos};
        rig.tick();
        rig.tick();
        if (std::isfinite(c.speed))
            EXPECT_NE(rig.wheel.last_level(), 0);  // the idle vibration alone
        else
            EXPECT_EQ(rig.wheel.last_level(), 0);
    }
}

// Random telemetry, extremes included: whatever arrives, the level stays in range, and a sum
// that is not a number holds the wheel at rest.
TEST(ForceProperty, LevelStaysInRangeOverRandomTelemetry) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double extremes[] = {std::nan(""), inf,  -inf, 1e308,  -1e308, 0.0,
                               -1.0,         1e-9, 50.0, 2400.0, -15.0};
    std::mt19937_64 random(20261215);
    auto real = [&] {
        if (random() % 3 == 0)
            return extremes[random() % std::size(extremes)];
        return std::uniform_real_distribution<double>(-100.0, 3000.0)(random);
    };
    auto flag = [&] { return random() % 2 == 0; };

    State state;
    Settings settings;
    FakeClock clock;
    EventDetector detector(state, clock);
    int last_pos = 0;
    int non_finite = 0;
    int saturated = 0;
    for (int tick = 0; tick < 20000; ++tick) {
        state.speed.store(real());
        state.rpm.store(real());
        state.pitch.store(real());
        state.wheel_slip.store(real());
        state.mass.store(real());
        state.total_mass.store(real());
        if (tick % 50 == 0) {
            settings.K = real();
            settings.MIN_FORCE = real();
            settings.K_VEL = real();
        }
        state.engine_started.store(flag());
        state.is_on_field.store(flag());
        state.handbrake.store(flag());
        state.gear.store(static_cast<std::int64_t>(random() % 5) - 1);
        state.implement_count.store(static_cast<std::int64_t>(random() % 4));
        for (const SwitchKey& key : EFFECT_SWITCH_KEYS)
            settings.*key.member = flag();
        for (const SliderKey& key : EVENT_INTENSITY_KEYS)
            settings.*key.member = static_cast<int>(random() % 101);
        const int step = static_cast<int>(random() % 100);
        if (step == 0)
            clock.step_wall(-3600.0);
        else
            clock.advance(step == 1 ? 1e6 : 0.008);

        const int pos = static_cast<int>(random() % 65536) - 32768;
        const double sum = force_terms(state, settings, clock, detector, pos, pos - last_pos).sum();
        last_pos = pos;
        const std::int16_t level = level_from_force(force_from_sum(sum));
        ASSERT_GE(level, -32767);
        ASSERT_LE(level, 32767);
        if (!std::isfinite(sum)) {
            ASSERT_EQ(level, 0) << sum;
            ++non_finite;
        } else if (std::abs(level) == 32767) {
            ++saturated;
        }
    }
    // The draw reached both the poisoned and the clamped sums.
    EXPECT_GT(non_finite, 0);
    EXPECT_GT(saturated, 0);
}

}  // namespace
}  // namespace ffb

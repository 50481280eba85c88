#include "ffb/wheel_response.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "ffb/wheel_lifecycle.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_wheel.hpp"

namespace ffb {
namespace {

using testing::FakeClock;
using testing::FakeWheel;

TEST(WheelResponse, ShapesForcesAsWorkedByHand) {
    struct Case {
        WheelResponse response;
        double force;
        double expected;
    };
    const WheelResponse floor12{.min_force = 12};
    const std::vector<Case> cases{
        {floor12, 0.1311, 0.2354},
        {floor12, 0.02, 0.1376},
        {floor12, 0.005, 0.0644},  // on the ramp below 1 %: half of 0.1288
        {floor12, 0.0, 0.0},
        {floor12, -0.1311, -0.2354},
        {floor12, -0.005, -0.0644},
        {floor12, 1.0, 1.0},
        {{.max_force = 50}, 1.0, 0.5},
        {{.max_force = 50}, -0.5, -0.25},
        {{.curve = 200}, 0.5, 0.25},
        {{.curve = 50}, 0.25, 0.5},
        // A floor at or above the cap: the cap from 1 % on, the ramp below it.
        {{.min_force = 30, .max_force = 30}, 0.2, 0.3},
        {{.min_force = 30, .max_force = 20}, -0.9, -0.2},
        {{.min_force = 30, .max_force = 20}, 0.005, 0.1},
        // The start values give every force back.
        {{}, 0.1311, 0.1311},
        {{}, -0.004, -0.004},
        {{}, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.force) + " with " +
                     std::to_string(c.response.min_force) + "/" +
                     std::to_string(c.response.max_force) + "/" + std::to_string(c.response.curve));
        EXPECT_NEAR(response_force(c.force, c.response), c.expected, 5e-5);
    }
}

TEST(WheelResponse, IsContinuousAtTheEndOfTheRamp) {
    for (const WheelResponse response :
         {WheelResponse{.min_force = 12}, WheelResponse{.min_force = 30, .max_force = 10},
          WheelResponse{.min_force = 5, .curve = 50}}) {
        const double below = response_force(RESPONSE_RAMP - 1e-9, response);
        const double at = response_force(RESPONSE_RAMP, response);
        EXPECT_NEAR(below, at, 1e-6);
    }
}

TEST(WheelResponse, LevelsGoThroughUnchangedAtTheStartValuesAndShapedOtherwise) {
    for (int level = -32767; level <= 32767; ++level)
        ASSERT_EQ(response_level(static_cast<std::int16_t>(level), {}), level);
    // The spring at 16384 with no game: 4297 becomes about 7713 on a 12 % floor.
    EXPECT_EQ(response_level(4297, {.min_force = 12}), 7713);
    EXPECT_EQ(response_level(-4297, {.min_force = 12}), -7713);
    EXPECT_EQ(response_level(0, {.min_force = 30}), 0);
    EXPECT_EQ(response_level(32767, {.min_force = 30, .max_force = 40}), 13107);
}

// Every level the wheel receives is shaped: the start-up sweep and the ticks, and the tick's
// record holds the level as the wheel received it beside the force as computed.
TEST(WheelResponse, ShapesTheSweepAndTheTicksOfTheWheelInUse) {
    FakeWheel wheel;
    State state;
    SettingsStore settings;
    FakeClock clock(1'700'000'000.0);
    Monitor monitor(clock);
    const WheelIdentity identity{"Wheel", "030000006d0400001ac2000000000000"};
    settings.change_wheel(identity, [](WheelSettings& s) { s.response.min_force = 12; });
    // Another wheel's settings do not reach this one.
    settings.change_wheel({"Other", "030000004f04000066b6000000000000"},
                          [](WheelSettings& s) { s.response.max_force = 10; });
    FfbWorker worker{{state, settings, monitor, clock}, wheel};
    std::ostringstream out;
    ASSERT_TRUE(ffb_start(worker, out));

    ASSERT_EQ(wheel.updates.size(), 41u);
    EXPECT_EQ(wheel.updates[0].level, response_level(550, {.min_force = 12}));
    EXPECT_EQ(wheel.updates[19].level, response_level(11000, {.min_force = 12}));
    EXPECT_EQ(wheel.updates[40].level, 0);

    // Held still at 16384 (the first tick sees it move there).
    wheel.position = 16384;
    ffb_step(worker, out);
    ffb_step(worker, out);
    EXPECT_EQ(wheel.last_level(), 7713);
    std::vector<TickSample> samples;
    monitor.forces().read(0, 0.0, samples);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[1].level, 7713);
    EXPECT_NEAR(samples[1].sum, 4297.0 / 32767, 1e-4);

    // A change reaches the next tick; back at the start values the force goes through as it is.
    settings.change_wheel(identity, [](WheelSettings& s) { s.response.min_force = 0; });
    ffb_step(worker, out);
    EXPECT_EQ(wheel.last_level(), 4297);
}

}  // namespace
}  // namespace ffb

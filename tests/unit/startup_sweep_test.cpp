/*
 * Plays the start-up movement on a wheel that records its updates and a clock that records its
 * sleeps, so forces, order and pace can be compared without hardware or real waiting. One test
 * takes the whole sweep, the other a single ramp_to with its own direction and peak.
 */
#include "ffb/startup_sweep.hpp"

#include <gtest/gtest.h>

#include <numeric>

#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_wheel.hpp"

namespace ffb {
namespace {

using testing::FakeClock;
using testing::FakeWheel;
using Update = FakeWheel::Update;

TEST(StartupSweep, SweepsLeftThenRightAndLetsGoInFortyOneUpdates) {
    std::vector<Update> expected;
    for (const std::int32_t side : {-1, 1})
        for (int step = 1; step <= 20; ++step)
            expected.push_back(
                {DirectionType::cartesian, side, static_cast<std::int16_t>(550 * step)});
    // The right side starts at 550 straight after the left side's 11000: no zero update comes
    // between them, only this one at the end.
    expected.push_back({DirectionType::cartesian, 1, 0});

    // Each side takes 20 sleeps of 0.025 s and one of 0.7 s, so the clock ends at 2 * (0.5 + 0.7)
    // = 2.4 s.
    std::vector<double> expected_sleeps(20, 0.025);
    expected_sleeps.push_back(0.7);
    expected_sleeps.insert(expected_sleeps.end(), 20, 0.025);
    expected_sleeps.push_back(0.7);

    // Nothing in the capability mask tells of polar support, so every wheel gets the
    // cartesian form.
    for (const unsigned caps : {0u, HAPTIC_CONSTANT, ~0u}) {
        SCOPED_TRACE(caps);
        FakeWheel wheel;
        FakeClock clock(0.0);
        startup_sweep(*wheel.open(0), 7, caps, clock);
        EXPECT_EQ(wheel.updates, expected);
        EXPECT_EQ(clock.sleeps, expected_sleeps);
        EXPECT_NEAR(clock.time, 2.4, 1e-12);
    }
}

TEST(StartupSweep, RampTruncatesEachStepAndKeepsTheGivenDirection) {
    FakeWheel wheel;
    FakeClock clock(0.0);
    ramp_to(*wheel.open(0), 7, clock, DirectionType::polar, 27000, 1001);
    ASSERT_EQ(wheel.updates.size(), 20u);
    EXPECT_EQ(wheel.updates[0], (Update{DirectionType::polar, 27000, 50}));   // 50.05
    EXPECT_EQ(wheel.updates[2], (Update{DirectionType::polar, 27000, 150}));  // 150.15
    EXPECT_EQ(wheel.updates[19], (Update{DirectionType::polar, 27000, 1001}));
    EXPECT_EQ(clock.sleeps, std::vector<double>(20, 0.025));
}

}  // namespace
}  // namespace ffb

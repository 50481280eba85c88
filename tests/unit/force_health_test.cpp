#include <gtest/gtest.h>

#include <vector>

#include "monitor/force_health.hpp"

namespace ffb {
namespace {

constexpr double T0 = 1'700'000'000.0;

// 12 s of ticks 8 ms apart, with telemetry bodies arriving 60 a second; with `slow`, every
// 50th interval from the 500th on (20 of them, all in the last 10 s) is 12 ms.
std::vector<TickSample> steady_ticks(bool slow = false) {
    std::vector<TickSample> ticks;
    double time = T0;
    for (std::uint64_t i = 0; i < 1500; ++i) {
        TickSample s;
        s.seq = i + 1;
        time += slow && i >= 500 && i % 50 == 0 ? 0.012 : 0.008;
        s.time = time;
        s.enabled = true;
        s.sum = 0.5;
        s.telemetry_bodies = static_cast<std::uint64_t>(s.time * 60.0 - T0 * 60.0);
        ticks.push_back(s);
    }
    return ticks;
}

TEST(ForceHealth, RatesPercentileAndShareOverTheirWindows) {
    // 20 slow intervals of about 1250 in the last 10 s: more than 1 %, so the 99th
    // percentile is one of them.
    const std::vector<TickSample> ticks = steady_ticks(/*slow=*/true);
    const ForceHealth health = force_health(ticks, ticks.back().time + 0.004);
    EXPECT_GE(health.ticks_per_second, 124);
    EXPECT_LE(health.ticks_per_second, 126);
    ASSERT_TRUE(health.interval_p99);
    EXPECT_NEAR(*health.interval_p99, 0.012, 1e-6);
    ASSERT_TRUE(health.telemetry_per_second);
    EXPECT_NEAR(*health.telemetry_per_second, 60.0, 1.5);
    EXPECT_EQ(*health.clipped_share, 0.0);
    EXPECT_FALSE(health.clipped_share_session);  // the game never connected
    EXPECT_DOUBLE_EQ(health.peak_sum, 0.5);
}

TEST(ForceHealth, PeakAndSaturationHoldThreeSeconds) {
    std::vector<TickSample> ticks = steady_ticks();
    const double now = ticks.back().time;
    auto at_age = [&](double age) -> TickSample& {
        return ticks[ticks.size() - 1 - static_cast<std::size_t>(age / 0.008)];
    };
    at_age(3.2).sum = 1.4;  // clipped, but beyond the hold
    at_age(3.2).clipped = true;
    at_age(2.8).sum = -0.9;
    EXPECT_DOUBLE_EQ(force_health(ticks, now).peak_sum, 0.9);
    EXPECT_FALSE(force_health(ticks, now).saturating);
    EXPECT_NEAR(*force_health(ticks, now).clipped_share, 1.0 / 1250, 1e-4);

    at_age(2.8).clipped = true;
    EXPECT_TRUE(force_health(ticks, now).saturating);
    EXPECT_FALSE(force_health(ticks, now + 0.3).saturating);
}

TEST(ForceHealth, AStoppedLoopHasNoRateAndNoRecordHasNoFigures) {
    const std::vector<TickSample> ticks = steady_ticks();
    const ForceHealth stopped = force_health(ticks, ticks.back().time + 5.0);
    EXPECT_EQ(stopped.ticks_per_second, 0);
    EXPECT_FALSE(stopped.telemetry_per_second);

    const ForceHealth empty = force_health({}, T0);
    EXPECT_EQ(empty.ticks_per_second, 0);
    EXPECT_FALSE(empty.interval_p99);
    EXPECT_FALSE(empty.clipped_share);
    EXPECT_FALSE(empty.telemetry_per_second);
    EXPECT_EQ(empty.peak_sum, 0.0);
}

}  // namespace
}  // namespace ffb

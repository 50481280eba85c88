#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "host/clock.hpp"
#include "host/pause_win32.hpp"

namespace {

double seconds_taken(const std::function<void()>& pause) {
    const auto start = std::chrono::steady_clock::now();
    pause();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Only the lower bound is checked: a pause that returns early would make the force loop spin
// faster than 125 ticks a second. How close to 8 ms it stays is measured by the tick bench.
TEST(Pause, EveryWayWaitsAtLeastTheTimeAsked) {
    const struct {
        const char* name;
        std::function<void()> pause;
    } cases[] = {
        {"system clock", [] { ffb::system_clock().sleep(0.02); }},
        {"coarse", [] { ffb::pause_coarse(0.02); }},
        {"high resolution",
         [] {
             if (!ffb::pause_high_resolution(0.02))
                 ffb::pause_coarse(0.02);
         }},
    };
    for (const auto& c : cases) {
        // Timer expiry may be rounded to the clock's tick, hence the small allowance.
        EXPECT_GE(seconds_taken(c.pause), 0.0195) << c.name;
    }
}

TEST(Pause, NothingToWaitForReturnsAtOnceWithoutFailing) {
    ffb::pause_coarse(0.0);
    ffb::pause_coarse(-1.0);
    // Only a refused timer may report false; a zero pause on a working timer is no failure.
    const bool high_resolution = ffb::pause_high_resolution(0.01);
    EXPECT_EQ(ffb::pause_high_resolution(0.0), high_resolution);
    EXPECT_EQ(ffb::pause_high_resolution(-1.0), high_resolution);
}

TEST(Pause, SystemClockTellsWallClockSeconds) {
    const double before = ffb::system_clock().now();
    ffb::system_clock().sleep(0.01);
    const double after = ffb::system_clock().now();
    EXPECT_GT(before, 1.6e9);  // seconds since 1970, not since boot or in 100 ns units
    EXPECT_GT(after, before);
}

}  // namespace

#pragma once

#include <vector>

#include "host/clock.hpp"

namespace ffb::testing {

// A clock that stands still until told to move; a sleep moves both readings by exactly the
// pause. The monotonic reading starts far from the wall clock's, so that a duration taken from
// the wrong one shows.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(double start = 1'700'000'000.0, double monotonic_start = 5'000.0)
        : time(start), mono(monotonic_start) {}
    double now() override { return time; }
    double monotonic() override { return mono; }
    void sleep(double seconds) override {
        sleeps.push_back(seconds);
        advance(seconds);
    }
    // Time passing outside a pause.
    void advance(double seconds) {
        time += seconds;
        mono += seconds;
    }
    // The wall clock set back or forward, as a time server or the player does: no time passes.
    void step_wall(double seconds) { time += seconds; }

    double time;
    double mono;
    std::vector<double> sleeps;
};

}  // namespace ffb::testing

#pragma once

#include <vector>

#include "host/clock.hpp"

namespace ffb::testing {

// A clock that stands still until told to move; a sleep moves it by exactly the pause.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(double start = 1'700'000'000.0) : time(start) {}
    double now() override { return time; }
    void sleep(double seconds) override {
        sleeps.push_back(seconds);
        time += seconds;
    }

    double time;
    std::vector<double> sleeps;
};

}  // namespace ffb::testing

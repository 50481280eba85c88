#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "host/clock.hpp"

namespace ffb::testing {

// A clock for a worker of its own that other threads may read meanwhile: each pause moves both
// readings on by exactly the pause and really waits a little, so a long wait lasts long enough
// for a test to look at it, yet far less than the time it stands for.
class SteppingClock final : public Clock {
  public:
    double now() override { return time_.load(); }
    double monotonic() override { return mono_.load(); }
    void sleep(double seconds) override {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        time_.store(time_.load() + seconds);
        mono_.store(mono_.load() + seconds);
    }

  private:
    std::atomic<double> time_{1'700'000'000.0};
    std::atomic<double> mono_{5'000.0};
};

}  // namespace ffb::testing

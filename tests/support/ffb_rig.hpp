#pragma once

#include <utility>
#include <vector>

#include "ffb/wheel_lifecycle.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_wheel.hpp"

namespace ffb::testing {

// A force-feedback worker on a fake wheel and a fake clock, with the settings at their start
// values and a monitor that keeps nothing unless told.
struct FfbRig {
    explicit FfbRig(std::vector<FakeJoystick> joysticks = {FakeJoystick{}},
                    double start = 1'700'000'000.0,
                    Monitor::Keeping keeping = Monitor::Keeping::nothing)
        : wheel(std::move(joysticks)), clock(start), monitor(clock, keeping) {}

    // One tick of the wheel in use, reading the settings in force...
    void tick() { ffb_tick(worker.context, *worker.life.device, *worker.tick); }
    // ...or with settings of the test's own.
    void tick(const Settings& given) {
        ffb_tick(worker.context, *worker.life.device, *worker.tick, given);
    }

    FakeWheel wheel;
    State state;
    SettingsStore settings;
    FakeClock clock;
    Monitor monitor;
    FfbWorker worker{{state, settings, monitor, clock}, wheel};
};

}  // namespace ffb::testing

#pragma once

#include <utility>
#include <vector>

#include "ffb/wheel_lifecycle.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_wheel.hpp"

namespace ffb::testing {

// A force-feedback worker on a fake wheel and a fake clock, with the settings at their start
// values, a monitor that keeps nothing unless told, and the player's actions, whose tray icon
// colours are kept in `icon`.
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
    std::vector<bool> icon;
    // Before the actions, which are handed its status and its tasks.
    FfbWorker worker{{state, settings, monitor, clock}, wheel, {}, &actions};
    PlayerActions actions{state,
                          worker.status,
                          worker.tasks,
                          settings,
                          monitor,
                          {.save_settings = {},
                           .show_enabled = [this](bool enabled) { icon.push_back(enabled); },
                           .autostart_enabled = {},
                           .set_autostart = {}}};
};

}  // namespace ffb::testing

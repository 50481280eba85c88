#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ffb/wheel.hpp"
#include "ffb/wheel_thread.hpp"
#include "host/clock.hpp"
#include "tests/support/rim_model.h"

namespace ffb::testing {

struct FakeJoystick {
    bool opens = true;
    bool has_haptic = true;
    unsigned caps = HAPTIC_CONSTANT;
    std::string name = "Wheel";
    std::string guid = "030000006d0400001ac2000000000000";
    bool refuses_cartesian = false;  // the device refuses an effect with a cartesian direction
    bool updates_fail = false;       // the effect's updates fail
};

// A wheel subsystem made of joysticks described by the test, which it may plug in and pull out
// (`joysticks`) between calls. Every call but the tick's is written to `calls` so a test can
// check what was opened and closed, and in which order; every update of an effect is written to
// `updates`. As the real wheel does, it holds debug builds to its one thread from init() on.
class FakeWheel final : public Wheel {
  public:
    struct Update {
        DirectionType type;
        std::int32_t dir0;
        std::int16_t level;
        bool operator==(const Update&) const = default;
    };

    explicit FakeWheel(std::vector<FakeJoystick> joysticks = {FakeJoystick{}})
        : joysticks(std::move(joysticks)) {}

    void init() override {
        thread_.take();
        calls.push_back("init");
    }
    void update() override {
        thread_.check();
        calls.push_back("update");
    }
    int joystick_count() override {
        thread_.check();
        calls.push_back("count");
        return static_cast<int>(joysticks.size());
    }
    std::unique_ptr<WheelDevice> open(int index) override {
        thread_.check();
        calls.push_back("open " + std::to_string(index));
        const FakeJoystick& joystick = joysticks.at(index);
        if (!joystick.opens || !joystick.has_haptic)
            return nullptr;
        return std::make_unique<Device>(*this, index, joystick);
    }

    std::int16_t last_level() const { return updates.empty() ? 0 : updates.back().level; }
    // The joystick of the device opened last and still open (the wheel in use, once the search
    // has closed the others), as it was when opened; a test may change it.
    FakeJoystick& kept() { return *open_.back(); }
    // Devices opened and not closed again.
    std::size_t open_devices() const { return open_.size(); }

    std::vector<FakeJoystick> joysticks;
    std::vector<std::string> calls;
    std::vector<Update> updates;
    std::deque<std::int16_t> positions;  // axis readings to come; the last one then holds
    std::int16_t position = 0;
    WheelButtons buttons;  // held down
    // With a breakaway, the axis no longer follows `positions`: the wheel stands still while
    // the level in force is below the breakaway in magnitude and otherwise turns by
    // `turn_per_tick` at each reading, toward the side that the level pushes to (a positive
    // level toward negative positions, as the centring spring does).
    std::optional<int> breakaway;
    int turn_per_tick = 400;
    // With a rim, the axis is the rim's position, integrated up to the clock's time at each
    // reading, and every update drives its motor (the device gain too).
    std::optional<Rim> rim;
    Clock* rim_clock = nullptr;
    // Gives the wheel a rim of `kind` resting at `degrees`, on `clock`'s time.
    void mount_rim(const RimKind& kind, double degrees, Clock& clock) {
        rim.emplace();
        rim_init(&*rim, &kind, degrees, clock.monotonic());
        rim_clock = &clock;
    }

  private:
    class Device final : public WheelDevice {
      public:
        Device(FakeWheel& wheel, int index, const FakeJoystick& joystick)
            : wheel_(wheel), index_(index), joystick_(std::make_shared<FakeJoystick>(joystick)) {
            wheel_.open_.push_back(joystick_);
        }
        ~Device() override {
            wheel_.thread_.check();
            wheel_.calls.push_back("close " + std::to_string(index_));
            std::erase(wheel_.open_, joystick_);
        }

        WheelIdentity identity() override {
            wheel_.thread_.check();
            return {joystick_->name, joystick_->guid};
        }
        unsigned capabilities() override {
            wheel_.thread_.check();
            return joystick_->caps;
        }
        // Still attached while a joystick with its GUID is plugged in, wherever its index has
        // moved.
        bool attached() override {
            wheel_.thread_.check();
            return std::any_of(wheel_.joysticks.begin(), wheel_.joysticks.end(),
                               [this](const FakeJoystick& j) { return j.guid == joystick_->guid; });
        }
        void set_autocenter(int autocenter) override {
            wheel_.thread_.check();
            wheel_.calls.push_back("set_autocenter " + std::to_string(autocenter));
        }
        int new_effect(DirectionType type) override {
            wheel_.thread_.check();
            const bool cartesian = type == DirectionType::cartesian;
            wheel_.calls.push_back(cartesian ? "new_effect cartesian" : "new_effect steering_axis");
            type_ = type;
            return cartesian && joystick_->refuses_cartesian ? -1 : 7;
        }
        void set_gain(int gain) override {
            wheel_.thread_.check();
            wheel_.calls.push_back("set_gain " + std::to_string(gain));
            if (wheel_.rim)
                rim_set_gain(&*wheel_.rim, gain);
        }
        void run_effect(int effect_id) override {
            wheel_.thread_.check();
            wheel_.calls.push_back("run_effect " + std::to_string(effect_id));
        }
        std::int16_t read_axis() override {
            wheel_.thread_.check();
            if (wheel_.rim) {
                rim_advance(&*wheel_.rim, wheel_.rim_clock->monotonic());
                wheel_.position = static_cast<std::int16_t>(rim_axis(&*wheel_.rim));
                return wheel_.position;
            }
            if (wheel_.breakaway) {
                const int level = wheel_.last_level();
                if (std::abs(level) >= *wheel_.breakaway) {
                    const int turned =
                        wheel_.position + (level > 0 ? -1 : 1) * wheel_.turn_per_tick;
                    wheel_.position = static_cast<std::int16_t>(std::clamp(turned, -32768, 32767));
                }
                return wheel_.position;
            }
            if (!wheel_.positions.empty()) {
                wheel_.position = wheel_.positions.front();
                wheel_.positions.pop_front();
            }
            return wheel_.position;
        }
        WheelButtons buttons() override {
            wheel_.thread_.check();
            return wheel_.buttons;
        }
        bool update_level(int /*effect_id*/, std::int16_t level) override {
            wheel_.thread_.check();
            wheel_.updates.push_back({type_, dir0_, level});
            drive_rim(level);
            return !joystick_->updates_fail;
        }
        void update_direction(int /*effect_id*/, DirectionType type, std::int32_t dir0,
                              std::int16_t level) override {
            wheel_.thread_.check();
            type_ = type;
            dir0_ = dir0;
            wheel_.updates.push_back({type, dir0, level});
            drive_rim(level);
        }

      private:
        // The level as a push from +x: the direction's side flips it (west in either form).
        void drive_rim(std::int16_t level) {
            if (!wheel_.rim)
                return;
            const bool west = (type_ == DirectionType::cartesian && dir0_ < 0) ||
                              (type_ == DirectionType::polar && dir0_ > 18000);
            rim_set_level(&*wheel_.rim, west ? -level : level, wheel_.rim_clock->monotonic());
        }

        FakeWheel& wheel_;
        int index_;
        std::shared_ptr<FakeJoystick> joystick_;
        DirectionType type_ = DirectionType::cartesian;
        std::int32_t dir0_ = 1;
    };

    std::vector<std::shared_ptr<FakeJoystick>> open_;
    WheelThread thread_;
};

}  // namespace ffb::testing

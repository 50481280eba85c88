#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ffb/wheel.hpp"

namespace ffb::testing {

struct FakeJoystick {
    bool opens = true;
    bool has_haptic = true;
    unsigned caps = HAPTIC_CONSTANT;
    std::string name = "Wheel";
    std::string guid = "030000006d0400001ac2000000000000";
    bool refuses_cartesian = false;  // SDL_HapticNewEffect fails for a cartesian direction
    bool updates_fail = false;       // SDL_HapticUpdateEffect fails
};

// A wheel subsystem made of joysticks described by the test, which it may plug in and pull out
// (`joysticks`) between calls. Every call but the tick's is written to `calls` so a test can
// check what was opened, queried and closed, and in which order.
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

    void init() override { calls.push_back("init"); }
    void update() override { calls.push_back("update"); }
    int joystick_count() override {
        calls.push_back("count");
        return static_cast<int>(joysticks.size());
    }
    std::optional<WheelIdentity> probe(int index) override {
        calls.push_back("probe " + std::to_string(index));
        const FakeJoystick& joystick = joysticks.at(index);
        if (!joystick.opens || !joystick.has_haptic || (joystick.caps & HAPTIC_CONSTANT) == 0)
            return std::nullopt;
        return WheelIdentity{joystick.name, joystick.guid};
    }
    bool open_joystick(int index) override {
        calls.push_back("open_joystick " + std::to_string(index));
        current_ = index;
        kept = joysticks.at(index);
        return kept.opens;
    }
    bool open_haptic() override {
        calls.push_back("open_haptic");
        return kept.has_haptic;
    }
    unsigned query() override {
        calls.push_back("query");
        return kept.caps;
    }
    void close_haptic() override { calls.push_back("close_haptic"); }
    void close_joystick() override { calls.push_back("close_joystick"); }
    // The kept joystick stays attached while one with its GUID is still plugged in, wherever
    // its index has moved.
    bool attached() override {
        return current_ >= 0 &&
               std::any_of(joysticks.begin(), joysticks.end(),
                           [this](const FakeJoystick& j) { return j.guid == kept.guid; });
    }
    void set_autocenter(int autocenter) override {
        calls.push_back("set_autocenter " + std::to_string(autocenter));
    }

    int new_effect(DirectionType type) override {
        const bool cartesian = type == DirectionType::cartesian;
        calls.push_back(cartesian ? "new_effect cartesian" : "new_effect steering_axis");
        type_ = type;
        return cartesian && kept.refuses_cartesian ? -1 : 7;
    }
    void set_gain(int gain) override { calls.push_back("set_gain " + std::to_string(gain)); }
    void run_effect(int effect_id) override {
        calls.push_back("run_effect " + std::to_string(effect_id));
    }

    std::int16_t read_axis() override {
        if (!positions.empty()) {
            position = positions.front();
            positions.pop_front();
        }
        return position;
    }
    bool update_level(int /*effect_id*/, std::int16_t level) override {
        updates.push_back({type_, dir0_, level});
        return !kept.updates_fail;
    }
    void update_direction(int /*effect_id*/, DirectionType type, std::int32_t dir0,
                          std::int16_t level) override {
        type_ = type;
        dir0_ = dir0;
        updates.push_back({type, dir0, level});
    }

    std::int16_t last_level() const { return updates.empty() ? 0 : updates.back().level; }

    std::vector<FakeJoystick> joysticks;
    std::vector<std::string> calls;
    std::vector<Update> updates;
    std::deque<std::int16_t> positions;  // axis readings to come; the last one then holds
    std::int16_t position = 0;
    FakeJoystick kept;  // the joystick last opened to be kept, as it was then; a test may change it

  private:
    int current_ = -1;
    DirectionType type_ = DirectionType::cartesian;
    std::int32_t dir0_ = 1;
};

}  // namespace ffb::testing

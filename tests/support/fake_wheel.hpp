#pragma once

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
};

// A wheel subsystem made of joysticks described by the test. Every call is written to `calls`
// so a test can check what was opened, queried and closed, and in which order.
class FakeWheel final : public Wheel {
  public:
    struct Update {
        DirectionType type;
        std::int32_t dir0;
        std::int16_t level;
        bool operator==(const Update&) const = default;
    };

    explicit FakeWheel(std::vector<FakeJoystick> joysticks = {FakeJoystick{}})
        : joysticks_(std::move(joysticks)) {}

    void init() override { calls.push_back("init"); }
    int joystick_count() override {
        calls.push_back("count");
        return static_cast<int>(joysticks_.size());
    }
    bool open_joystick(int index) override {
        calls.push_back("open_joystick " + std::to_string(index));
        current_ = index;
        return joysticks_[index].opens;
    }
    bool open_haptic() override {
        calls.push_back("open_haptic");
        return joysticks_[current_].has_haptic;
    }
    unsigned query() override {
        calls.push_back("query");
        return joysticks_[current_].caps;
    }
    void close_haptic() override { calls.push_back("close_haptic"); }
    void close_joystick() override { calls.push_back("close_joystick"); }

    int new_effect() override {
        calls.push_back("new_effect");
        return 7;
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
    void update_level(int /*effect_id*/, std::int16_t level) override {
        updates.push_back({type_, dir0_, level});
    }
    void update_direction(int /*effect_id*/, DirectionType type, std::int32_t dir0,
                          std::int16_t level) override {
        type_ = type;
        dir0_ = dir0;
        updates.push_back({type, dir0, level});
    }

    std::int16_t last_level() const { return updates.empty() ? 0 : updates.back().level; }

    std::vector<std::string> calls;
    std::vector<Update> updates;
    std::deque<std::int16_t> positions;  // axis readings to come; the last one then holds
    std::int16_t position = 0;

  private:
    std::vector<FakeJoystick> joysticks_;
    int current_ = -1;
    DirectionType type_ = DirectionType::cartesian;
    std::int32_t dir0_ = 1;
};

}  // namespace ffb::testing

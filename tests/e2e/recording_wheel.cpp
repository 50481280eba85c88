// The wheel of the test build ffb_tray_test_wheel: one force-feedback wheel whose axis
// position is read from the file named by FFB_TEST_WHEEL_AXIS (a decimal integer; until it
// holds one, the wheel rests at 0) and which appends every update of its effect to the file
// named by FFB_TEST_WHEEL_LOG, one line each: "cartesian|polar DIRECTION LEVEL".

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "ffb/wheel.hpp"

namespace ffb {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class RecordingWheel final : public Wheel {
  public:
    RecordingWheel()
        : axis_path_(environment("FFB_TEST_WHEEL_AXIS")),
          log_(environment("FFB_TEST_WHEEL_LOG"), std::ios::app) {}

    void init() override {}
    int joystick_count() override { return 1; }
    bool open_joystick(int /*index*/) override { return true; }
    bool open_haptic() override { return true; }
    unsigned query() override { return HAPTIC_CONSTANT; }
    void close_haptic() override {}
    void close_joystick() override {}

    int new_effect() override { return 0; }
    void set_gain(int /*gain*/) override {}
    void run_effect(int /*effect_id*/) override {}

    std::int16_t read_axis() override {
        std::ifstream file(axis_path_);
        int position = 0;
        // A file caught half written keeps the last position.
        if (file >> position && position >= -32768 && position <= 32767)
            position_ = static_cast<std::int16_t>(position);
        return position_;
    }
    void update_level(int /*effect_id*/, std::int16_t level) override { write(level); }
    void update_direction(int /*effect_id*/, DirectionType type, std::int32_t dir0,
                          std::int16_t level) override {
        type_ = type;
        dir0_ = dir0;
        write(level);
    }

  private:
    void write(std::int16_t level) {
        log_ << (type_ == DirectionType::polar ? "polar " : "cartesian ") << dir0_ << ' ' << level
             << std::endl;
    }

    std::string axis_path_;
    std::ofstream log_;
    std::int16_t position_ = 0;
    DirectionType type_ = DirectionType::cartesian;
    std::int32_t dir0_ = 1;
};

}  // namespace

std::unique_ptr<Wheel> make_wheel() {
    return std::make_unique<RecordingWheel>();
}

}  // namespace ffb

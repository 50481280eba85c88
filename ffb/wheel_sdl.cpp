#include <SDL.h>

#include <cstring>

#include "ffb/wheel.hpp"

namespace ffb {

static_assert(HAPTIC_CONSTANT == SDL_HAPTIC_CONSTANT);

namespace {

class SdlWheel final : public Wheel {
  public:
    void init() override {
        // SDL would otherwise take SIGINT and SIGTERM for a quit event that nothing reads, and
        // the program would outlive a log-out; the program handles them itself.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC);
    }
    int joystick_count() override { return SDL_NumJoysticks(); }
    bool open_joystick(int index) override {
        joy_ = SDL_JoystickOpen(index);
        return joy_ != nullptr;
    }
    bool open_haptic() override {
        haptic_ = SDL_HapticOpenFromJoystick(joy_);
        return haptic_ != nullptr;
    }
    unsigned query() override { return SDL_HapticQuery(haptic_); }
    void close_haptic() override {
        SDL_HapticClose(haptic_);
        haptic_ = nullptr;
    }
    void close_joystick() override {
        SDL_JoystickClose(joy_);
        joy_ = nullptr;
    }

    int new_effect() override {
        std::memset(&effect_, 0, sizeof effect_);
        effect_.type = SDL_HAPTIC_CONSTANT;
        effect_.constant.direction.type = SDL_HAPTIC_CARTESIAN;
        effect_.constant.direction.dir[0] = 1;
        effect_.constant.length = SDL_HAPTIC_INFINITY;
        effect_.constant.level = 0;
        return SDL_HapticNewEffect(haptic_, &effect_);
    }
    void set_gain(int gain) override { SDL_HapticSetGain(haptic_, gain); }
    void run_effect(int effect_id) override {
        SDL_HapticRunEffect(haptic_, effect_id, SDL_HAPTIC_INFINITY);
    }

    std::int16_t read_axis() override {
        SDL_JoystickUpdate();
        return SDL_JoystickGetAxis(joy_, 0);
    }
    void update_level(int effect_id, std::int16_t level) override {
        effect_.constant.level = level;
        SDL_HapticUpdateEffect(haptic_, effect_id, &effect_);
    }
    void update_direction(int effect_id, DirectionType type, std::int32_t dir0,
                          std::int16_t level) override {
        effect_.constant.direction.type =
            type == DirectionType::polar ? SDL_HAPTIC_POLAR : SDL_HAPTIC_CARTESIAN;
        effect_.constant.direction.dir[0] = dir0;
        effect_.constant.level = level;
        SDL_HapticUpdateEffect(haptic_, effect_id, &effect_);
    }

  private:
    SDL_Joystick* joy_ = nullptr;
    SDL_Haptic* haptic_ = nullptr;
    SDL_HapticEffect effect_{};
};

}  // namespace

std::unique_ptr<Wheel> make_wheel() {
    return std::make_unique<SdlWheel>();
}

}  // namespace ffb

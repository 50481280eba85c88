/*
 * Drives the wheel through SDL2: the wheel object starts SDL and opens devices, and each device
 * pairs a joystick with its haptic handle. The device keeps the whole effect record, since SDL
 * takes a complete effect at every update; the update methods change a few fields and send it all.
 * The wheel holds the one thread record that its devices check against.
 */
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "ffb/wheel.hpp"
#include "ffb/wheel_thread.hpp"

namespace ffb {

// capabilities() hands out SDL's mask untranslated, so the header's own bits must equal SDL's; a
// difference stops the build.
static_assert(HAPTIC_CONSTANT == SDL_HAPTIC_CONSTANT);
static_assert(HAPTIC_AUTOCENTER == SDL_HAPTIC_AUTOCENTER);

namespace {

Uint8 sdl_direction_type(DirectionType type) {
    switch (type) {
        case DirectionType::polar:
            return SDL_HAPTIC_POLAR;
        case DirectionType::steering_axis:
            return SDL_HAPTIC_STEERING_AXIS;
        case DirectionType::cartesian:
            break;
    }
    return SDL_HAPTIC_CARTESIAN;
}

// The joystick and its haptic device, opened in that order and closed in the other, here and
// nowhere else.
class SdlDevice final : public WheelDevice {
  public:
    // Takes over both handles, but only refers to the thread record, which lives in SdlWheel: the
    // wheel must outlive its devices.
    SdlDevice(SDL_Joystick* joy, SDL_Haptic* haptic, const WheelThread& thread)
        : joy_(joy), haptic_(haptic), thread_(thread) {}
    ~SdlDevice() override {
        thread_.check();
        SDL_HapticClose(haptic_);
        SDL_JoystickClose(joy_);
    }
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    static std::unique_ptr<WheelDevice> open(int index, const WheelThread& thread) {
        SDL_Joystick* joy = SDL_JoystickOpen(index);
        if (!joy)
            return nullptr;
        SDL_Haptic* haptic = SDL_HapticOpenFromJoystick(joy);
        if (!haptic) {
            // No SdlDevice exists yet to close the joystick, so it is closed by hand.
            SDL_JoystickClose(joy);
            return nullptr;
        }
        return std::make_unique<SdlDevice>(joy, haptic, thread);
    }

    WheelIdentity identity() override {
        thread_.check();
        const char* name = SDL_JoystickName(joy_);
        // 32 hexadecimal digits and the terminator.
        char guid[33] = {};
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joy_), guid, sizeof guid);
        // SDL may return a null name, from which a string cannot be built.
        return {name ? name : "", guid};
    }
    unsigned capabilities() override {
        thread_.check();
        return SDL_HapticQuery(haptic_);
    }
    bool attached() override {
        thread_.check();
        return SDL_JoystickGetAttached(joy_) == SDL_TRUE;
    }
    void set_autocenter(int autocenter) override {
        thread_.check();
        SDL_HapticSetAutocenter(haptic_, autocenter);
    }

    int new_effect(DirectionType type) override {
        thread_.check();
        // Zeroing leaves the other direction components at 0 and clears what an earlier attempt
        // with another direction type left behind.
        std::memset(&effect_, 0, sizeof effect_);
        effect_.type = SDL_HAPTIC_CONSTANT;
        effect_.constant.direction.type = sdl_direction_type(type);
        effect_.constant.direction.dir[0] = 1;
        effect_.constant.length = SDL_HAPTIC_INFINITY;
        // Level 0 lets the effect run without force until the first update.
        effect_.constant.level = 0;
        return SDL_HapticNewEffect(haptic_, &effect_);
    }
    void set_gain(int gain) override {
        thread_.check();
        SDL_HapticSetGain(haptic_, gain);
    }
    void run_effect(int effect_id) override {
        thread_.check();
        SDL_HapticRunEffect(haptic_, effect_id, SDL_HAPTIC_INFINITY);
    }

    std::int16_t read_axis() override {
        thread_.check();
        // Refreshes every open joystick; buttons() does not update again, so it reports the same
        // moment as this axis value.
        SDL_JoystickUpdate();
        return SDL_JoystickGetAxis(joy_, 0);
    }
    WheelButtons buttons() override {
        thread_.check();
        WheelButtons down;
        // Capped because indexing a bitset past its size is undefined; a negative count, SDL's
        // error value, skips the loop.
        const int count = std::min(SDL_JoystickNumButtons(joy_), static_cast<int>(down.size()));
        for (int i = 0; i < count; ++i)
            down[i] = SDL_JoystickGetButton(joy_, i) != 0;
        return down;
    }
    bool update_level(int effect_id, std::int16_t level) override {
        thread_.check();
        // Direction and length go out again as they stand in the record, so the last direction set
        // by update_direction stays in force.
        effect_.constant.level = level;
        return SDL_HapticUpdateEffect(haptic_, effect_id, &effect_) >= 0;
    }
    void update_direction(int effect_id, DirectionType type, std::int32_t dir0,
                          std::int16_t level) override {
        thread_.check();
        effect_.constant.direction.type = sdl_direction_type(type);
        effect_.constant.direction.dir[0] = dir0;
        effect_.constant.level = level;
        SDL_HapticUpdateEffect(haptic_, effect_id, &effect_);
    }

  private:
    SDL_Joystick* joy_;
    SDL_Haptic* haptic_;
    const WheelThread& thread_;
    SDL_HapticEffect effect_{};
};

class SdlWheel final : public Wheel {
  public:
    void init() override {
        // Comes first, so that the checks in all later calls have an owner to compare with.
        thread_.take();
        // SDL would otherwise take SIGINT and SIGTERM for a quit event that nothing reads, and
        // the program would outlive a log-out; the program handles them itself.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC);
    }
    void update() override {
        thread_.check();
        SDL_JoystickUpdate();
    }
    int joystick_count() override {
        thread_.check();
        return SDL_NumJoysticks();
    }
    std::unique_ptr<WheelDevice> open(int index) override {
        thread_.check();
        return SdlDevice::open(index, thread_);
    }

  private:
    WheelThread thread_;
};

}  // namespace

std::unique_ptr<Wheel> make_wheel() {
    return std::make_unique<SdlWheel>();
}

}  // namespace ffb

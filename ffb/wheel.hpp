#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "settings/wheel_choice.hpp"

namespace ffb {

// Direction forms of the constant-force effect. `steering_axis` has one axis only, so its
// direction component means nothing and the side is the level's sign.
enum class DirectionType { polar, cartesian, steering_axis };

// SDL2's joystick and haptic calls that the force-feedback worker makes, narrowed to what it
// needs. Every call is made from the force-feedback worker. The implementation owns the
// SDL_HapticEffect record; the tick can change only its level, the start-up sweep also its
// direction.
class Wheel {
  public:
    virtual ~Wheel() = default;

    virtual void init() = 0;           // SDL_Init(JOYSTICK | HAPTIC)
    virtual void update() = 0;         // SDL_JoystickUpdate: hot-plug detection before a search
    virtual int joystick_count() = 0;  // SDL_NumJoysticks

    // Opens the joystick at `index` and its haptic device on handles of their own, and when the
    // haptic device offers a constant-force effect returns the joystick's name and GUID; closes
    // both again (haptic first) in any case. Safe for the wheel in use too: SDL counts opens.
    virtual std::optional<WheelIdentity> probe(int index) = 0;

    // The wheel that is kept: opened and closed one step at a time.
    virtual bool open_joystick(int index) = 0;        // SDL_JoystickOpen
    virtual bool open_haptic() = 0;                   // SDL_HapticOpenFromJoystick
    virtual unsigned query() = 0;                     // SDL_HapticQuery
    virtual void close_haptic() = 0;                  // SDL_HapticClose
    virtual void close_joystick() = 0;                // SDL_JoystickClose
    virtual bool attached() = 0;                      // SDL_JoystickGetAttached
    virtual void set_autocenter(int autocenter) = 0;  // SDL_HapticSetAutocenter

    // The one endless constant-force effect, at level 0: (1, 0, 0) in `type`. Returns
    // SDL_HapticNewEffect's identifier, negative when the device refused it.
    virtual int new_effect(DirectionType type) = 0;
    virtual void set_gain(int gain) = 0;         // SDL_HapticSetGain
    virtual void run_effect(int effect_id) = 0;  // SDL_HapticRunEffect, endless

    // Tick.
    virtual std::int16_t read_axis() = 0;  // SDL_JoystickUpdate, SDL_JoystickGetAxis(0)
    // SDL_HapticUpdateEffect; false when it failed.
    virtual bool update_level(int effect_id, std::int16_t level) = 0;

    // Start-up sweep: one update that sets direction type, first component and level.
    virtual void update_direction(int effect_id, DirectionType type, std::int32_t dir0,
                                  std::int16_t level) = 0;
};

// Capability bits of the haptic query mask (SDL_HAPTIC_CONSTANT, SDL_HAPTIC_AUTOCENTER).
inline constexpr unsigned HAPTIC_CONSTANT = 1u << 0;
inline constexpr unsigned HAPTIC_AUTOCENTER = 1u << 13;

// A joystick whose haptic device offers a constant-force effect.
struct WheelCandidate {
    int index;
    WheelIdentity identity;
};

// Every qualifying joystick among the first `joysticks` indices, in index order; none is left
// open.
std::vector<WheelCandidate> list_wheels(Wheel& wheel, int joysticks);

// Which of the qualifying wheels to take: with no choice the first; with one, the first whose
// GUID matches, else the first whose name matches, else none (the chosen wheel is absent).
std::optional<std::size_t> pick_wheel(const std::vector<WheelCandidate>& wheels,
                                      const std::optional<WheelIdentity>& choice);

// Opens the wheel at `index` and keeps it when its haptic device still offers a constant-force
// effect; otherwise closes what it opened, haptic device first. Returns the capability mask.
std::optional<unsigned> open_wheel(Wheel& wheel, int index);

// The wheel the program drives: SDL2's joystick and haptic subsystems in the shipped program;
// a build for tests links another definition.
std::unique_ptr<Wheel> make_wheel();

}  // namespace ffb

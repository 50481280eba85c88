#pragma once

#include <cstdint>
#include <memory>

namespace ffb {

// Direction forms of the constant-force effect.
enum class DirectionType { polar, cartesian };

// SDL2's joystick and haptic calls that the force-feedback worker makes, narrowed to what it
// needs. Every call is made from the force-feedback worker. The implementation owns the
// SDL_HapticEffect record; the tick can change only its level, the start-up sweep also its
// direction.
class Wheel {
  public:
    virtual ~Wheel() = default;

    // Wheel search. Candidates are opened one at a time; a rejected one is closed before the
    // next is opened.
    virtual void init() = 0;                    // SDL_Init(JOYSTICK | HAPTIC)
    virtual int joystick_count() = 0;           // SDL_NumJoysticks
    virtual bool open_joystick(int index) = 0;  // SDL_JoystickOpen
    virtual bool open_haptic() = 0;             // SDL_HapticOpenFromJoystick
    virtual unsigned query() = 0;               // SDL_HapticQuery
    virtual void close_haptic() = 0;            // SDL_HapticClose
    virtual void close_joystick() = 0;          // SDL_JoystickClose

    // The one endless constant-force effect, cartesian (1, 0, 0) at level 0.
    virtual int new_effect() = 0;                // SDL_HapticNewEffect
    virtual void set_gain(int gain) = 0;         // SDL_HapticSetGain
    virtual void run_effect(int effect_id) = 0;  // SDL_HapticRunEffect, endless

    // Tick.
    virtual std::int16_t read_axis() = 0;  // SDL_JoystickUpdate, SDL_JoystickGetAxis(0)
    virtual void update_level(int effect_id, std::int16_t level) = 0;  // SDL_HapticUpdateEffect

    // Start-up sweep: one update that sets direction type, first component and level.
    virtual void update_direction(int effect_id, DirectionType type, std::int32_t dir0,
                                  std::int16_t level) = 0;
};

// Capability bit of the constant-force effect in the haptic query mask (SDL_HAPTIC_CONSTANT).
inline constexpr unsigned HAPTIC_CONSTANT = 1u << 0;

// Opens the first joystick, in index order, whose haptic device offers a constant-force
// effect; rejected candidates are closed, haptic device first. Returns whether one was kept.
bool find_wheel(Wheel& wheel);

// The wheel the program drives: SDL2's joystick and haptic subsystems in the shipped program;
// a build for tests links another definition.
std::unique_ptr<Wheel> make_wheel();

}  // namespace ffb

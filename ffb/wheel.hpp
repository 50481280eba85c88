#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ffb/wheel_buttons.hpp"
#include "state/wheel_report.hpp"

namespace ffb {

// Direction forms of the constant-force effect. `steering_axis` has one axis only, so its
// direction component means nothing and the side is the level's sign.
enum class DirectionType { polar, cartesian, steering_axis };

// Capability bits of the haptic query mask (SDL_HAPTIC_CONSTANT, SDL_HAPTIC_AUTOCENTER).
inline constexpr unsigned HAPTIC_CONSTANT = 1u << 0;
inline constexpr unsigned HAPTIC_AUTOCENTER = 1u << 13;

// One joystick held open together with its haptic device for as long as the object lives;
// letting it go closes both (haptic first), which also ends its effect. Every call is made from
// the force-feedback worker (checked in debug builds: ffb/wheel_thread.hpp), and so is the
// closing. The implementation owns the effect record: the tick can change
// only its level, the start-up sweep also its direction.
class WheelDevice {
  public:
    virtual ~WheelDevice() = default;

    virtual WheelIdentity identity() = 0;  // the joystick's name and GUID
    virtual unsigned capabilities() = 0;   // the haptic device's query mask
    virtual bool attached() = 0;           // still plugged in
    virtual void set_autocenter(int autocenter) = 0;

    // The one endless constant-force effect, at level 0: (1, 0, 0) in `type`. Returns its
    // identifier, negative when the device refused it.
    virtual int new_effect(DirectionType type) = 0;
    virtual void set_gain(int gain) = 0;
    virtual void run_effect(int effect_id) = 0;  // endless

    // Tick: the joysticks' state brought up to date, then the first axis.
    virtual std::int16_t read_axis() = 0;
    // The buttons held down, as the tick's reading of the axis found them.
    virtual WheelButtons buttons() = 0;
    // False when the update failed.
    virtual bool update_level(int effect_id, std::int16_t level) = 0;
    // Start-up sweep: one update that sets direction type, first component and level.
    virtual void update_direction(int effect_id, DirectionType type, std::int32_t dir0,
                                  std::int16_t level) = 0;
};

// The joysticks that the system offers (SDL2's joystick and haptic subsystems in the shipped
// program; a build for tests links another definition). Every call is made from the
// force-feedback worker.
class Wheel {
  public:
    virtual ~Wheel() = default;

    // The first call, made by the force-feedback worker as it starts: from then on every call
    // to the wheel and its devices comes from that thread (checked in debug builds).
    virtual void init() = 0;
    virtual void update() = 0;         // hot-plug detection, before a search
    virtual int joystick_count() = 0;  // joysticks present at the last update
    // The joystick at `index` opened with its haptic device; nothing when either cannot be
    // opened (what was opened is closed again). A device opened twice is counted twice, so the
    // wheel in use can be opened again to list it.
    virtual std::unique_ptr<WheelDevice> open(int index) = 0;
};

// A joystick whose haptic device offers a constant-force effect.
struct WheelCandidate {
    int index;
    WheelIdentity identity;
};

// Every qualifying joystick among the first `joysticks` indices, in index order; each is closed
// again.
std::vector<WheelCandidate> list_wheels(Wheel& wheel, int joysticks);

// Which of the qualifying wheels to take (find_listed_wheel); none when the chosen wheel is
// absent.
std::optional<std::size_t> pick_wheel(const std::vector<WheelCandidate>& wheels,
                                      const std::optional<WheelIdentity>& choice);

// The wheel at `index`, kept open when its haptic device still offers a constant-force effect;
// otherwise closed again, and nothing.
std::unique_ptr<WheelDevice> open_wheel(Wheel& wheel, int index);

// The wheel the program drives.
std::unique_ptr<Wheel> make_wheel();

}  // namespace ffb

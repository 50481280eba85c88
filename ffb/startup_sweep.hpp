#pragma once

#include <cstdint>

#include "ffb/wheel.hpp"
#include "host/clock.hpp"
#include "settings/setting_keys.hpp"

namespace ffb {

inline constexpr int SELF_TEST_LEVEL = 11000;
inline constexpr int SELF_TEST_RAMP_STEPS = 20;
inline constexpr double SELF_TEST_RAMP_TIME = 0.5;
inline constexpr double SELF_TEST_HOLD_S = 0.7;

// How the sweep names its two sides: `left` first, then `right`. In SDL2's encoding both forms
// push west first and east second.
struct DirectionForm {
    DirectionType type;
    std::int32_t left;
    std::int32_t right;
};

inline constexpr DirectionForm POLAR_FORM{DirectionType::polar, 27000, 9000};
inline constexpr DirectionForm CARTESIAN_FORM{DirectionType::cartesian, -1, 1};
// A wheel that took only the single-axis effect: the sides are the level's sign.
inline constexpr DirectionForm STEERING_AXIS_FORM{DirectionType::steering_axis, -1, 1};

// Polar angles would be preferred, but the haptic capability mask holds effect kinds and device
// features, not direction forms, so nothing tells which wheels take them: every wheel gets the
// cartesian form.
DirectionForm direction_form_for(unsigned haptic_caps);

// Sets the first direction component and raises the level to `target_level` in
// SELF_TEST_RAMP_STEPS updates, pausing after each. Each level reaches the wheel through its
// response.
void ramp_to(WheelDevice& wheel, int effect_id, Clock& clock, DirectionType type,
             std::int32_t direction, int target_level, const WheelResponse& response = {});

// Pushes the wheel to one side, then the other, and lets go, so the user sees which wheel the
// program holds. Leaves the effect at (1, 0, 0) in `effect_type`, the type it was created with,
// and level 0, still running.
void startup_sweep(WheelDevice& wheel, int effect_id, unsigned haptic_caps, Clock& clock,
                   DirectionType effect_type = DirectionType::cartesian,
                   const WheelResponse& response = {});

}  // namespace ffb

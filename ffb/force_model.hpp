#pragma once

#include <cstdint>

namespace ffb {

inline constexpr double AXIS_RANGE = 32768.0;
inline constexpr int CENTER_TOLERANCE = 150;
inline constexpr int CENTER_RAMP = 300;
inline constexpr double CENTER_FLOOR = 0.075;
inline constexpr double VEL_NORM = 1500.0;

// Whether a raw position lies in the centre band, where no spring acts.
bool in_center_band(int pos);

// Spring magnitude for a position outside the centre band: a floor that ramps in over
// CENTER_RAMP raw units beyond the band, plus a slope over the whole travel.
double spring_magnitude(int pos, double K, double MIN_FORCE);

// The centring spring at a raw position, before the telemetry weighs it: none inside the centre
// band, else spring_magnitude with the sign of the position.
double spring_force(int pos, double K, double MIN_FORCE);

// Damper term for a velocity in raw units per tick; opposes the motion.
double damping_force(int velocity, double K_VEL);

// The level of the constant-force effect for a force in [-1, 1] (force_from_sum's, which is the
// one clamp): times 32767, truncated toward zero.
std::int16_t level_from_force(double force);

}  // namespace ffb

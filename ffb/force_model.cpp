/*
 * Works out the spring and damper terms from position and velocity, without any state, and turns
 * the final force into a device level.
 */
#include "ffb/force_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ffb {

bool in_center_band(int pos) {
    return std::abs(pos) < CENTER_TOLERANCE;
}

// At 300 the ramp is (300 - 150) / 300 = 0.5, and from 450 on it is 1. Inside the band it would be
// negative, so callers test the band first.
double spring_magnitude(int pos, double K, double MIN_FORCE) {
    const int distance = std::abs(pos);
    const double ramp_progress =
        std::min(1.0, static_cast<double>(distance - CENTER_TOLERANCE) / CENTER_RAMP);
    return (CENTER_FLOOR + MIN_FORCE) * ramp_progress + K * std::abs(pos / AXIS_RANGE);
}

double spring_force(int pos, double K, double MIN_FORCE) {
    if (in_center_band(pos))
        return 0.0;
    const double magnitude = spring_magnitude(pos, K, MIN_FORCE);
    return pos > 0 ? magnitude : -magnitude;
}

double damping_force(int velocity, double K_VEL) {
    return -K_VEL * std::clamp(velocity / VEL_NORM, -1.0, 1.0);
}

std::int16_t level_from_force(double force) {
    return static_cast<std::int16_t>(force * 32767);
}

}  // namespace ffb

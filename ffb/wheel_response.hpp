#pragma once

#include <cstdint>

#include "settings/setting_keys.hpp"

namespace ffb {

// Below this share of full scale the response rises in a straight line from 0, so a force at
// rest stays 0 and a force that wavers around the centre cannot flip between the two floors.
inline constexpr double RESPONSE_RAMP = 0.01;

// A force in [-1, 1] as the wheel should receive it: sign(x) × (m + (M − m) × |x|^g) with
// m = min_force, M = max_force as shares and g = curve / 100; with m ≥ M, sign(x) × M. The start
// values give x back.
double response_force(double force, const WheelResponse& response);

// The level the wheel receives for a level the tick (or the glide, or the sweep) made: the one
// place where the response is applied. The start values give the level back unchanged.
std::int16_t response_level(std::int16_t level, const WheelResponse& response);

}  // namespace ffb

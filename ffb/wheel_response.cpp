#include "ffb/wheel_response.hpp"

#include <algorithm>
#include <cmath>

namespace ffb {

namespace {

// The response's magnitude at |x| ≥ RESPONSE_RAMP.
double shaped(double magnitude, const WheelResponse& response) {
    const double floor = response.min_force / 100.0;
    const double cap = response.max_force / 100.0;
    if (floor >= cap)
        return cap;
    return floor + (cap - floor) * std::pow(magnitude, response.curve / 100.0);
}

}  // namespace

double response_force(double force, const WheelResponse& response) {
    const double magnitude = std::min(std::fabs(force), 1.0);
    const double out = magnitude >= RESPONSE_RAMP
                           ? shaped(magnitude, response)
                           : shaped(RESPONSE_RAMP, response) * magnitude / RESPONSE_RAMP;
    return force < 0 ? -out : out;
}

std::int16_t response_level(std::int16_t level, const WheelResponse& response) {
    if (response == WheelResponse{})
        return level;
    // The level was truncated once already; rounding here adds no second bias toward 0.
    const double out = response_force(level / 32767.0, response) * 32767.0;
    return static_cast<std::int16_t>(std::clamp(std::lround(out), -32767L, 32767L));
}

}  // namespace ffb

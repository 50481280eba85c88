#pragma once

#include <memory>

#include "ffb/wheel.hpp"

namespace ffb {

// The wheel through SDL2's joystick and haptic subsystems.
std::unique_ptr<Wheel> make_sdl_wheel();

}  // namespace ffb

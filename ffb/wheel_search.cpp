#include "ffb/wheel.hpp"

namespace ffb {

bool find_wheel(Wheel& wheel) {
    const int count = wheel.joystick_count();
    for (int index = 0; index < count; ++index) {
        if (!wheel.open_joystick(index))
            continue;
        const bool haptic_open = wheel.open_haptic();
        if (haptic_open && (wheel.query() & HAPTIC_CONSTANT) != 0)
            return true;
        if (haptic_open)
            wheel.close_haptic();
        wheel.close_joystick();
    }
    return false;
}

}  // namespace ffb

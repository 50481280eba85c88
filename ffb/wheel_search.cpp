/*
 * Lists the joysticks that offer a constant-force effect, picks one and opens it, with open_wheel
 * as the shared test.
 */
#include "ffb/wheel.hpp"

#include "settings/wheel_choice.hpp"

namespace ffb {

std::vector<WheelCandidate> list_wheels(Wheel& wheel, int joysticks) {
    std::vector<WheelCandidate> wheels;
    for (int index = 0; index < joysticks; ++index) {
        // The device lives only for this statement, so each joystick is closed before the next is
        // opened.
        if (const std::unique_ptr<WheelDevice> device = open_wheel(wheel, index))
            wheels.push_back({index, device->identity()});
    }
    return wheels;
}

std::optional<std::size_t> pick_wheel(const std::vector<WheelCandidate>& wheels,
                                      const std::optional<WheelIdentity>& choice) {
    // Same order as `wheels`, so the index found fits both lists.
    std::vector<WheelIdentity> identities;
    identities.reserve(wheels.size());
    for (const WheelCandidate& candidate : wheels)
        identities.push_back(candidate.identity);
    return find_listed_wheel(identities, choice);
}

std::unique_ptr<WheelDevice> open_wheel(Wheel& wheel, int index) {
    std::unique_ptr<WheelDevice> device = wheel.open(index);
    if (device && (device->capabilities() & HAPTIC_CONSTANT) == 0)
        device.reset();
    return device;
}

}  // namespace ffb

#include "ffb/wheel.hpp"

namespace ffb {

std::vector<WheelCandidate> list_wheels(Wheel& wheel, int joysticks) {
    std::vector<WheelCandidate> wheels;
    for (int index = 0; index < joysticks; ++index) {
        if (const std::unique_ptr<WheelDevice> device = open_wheel(wheel, index))
            wheels.push_back({index, device->identity()});
    }
    return wheels;
}

std::optional<std::size_t> pick_wheel(const std::vector<WheelCandidate>& wheels,
                                      const std::optional<WheelIdentity>& choice) {
    if (!choice)
        return wheels.empty() ? std::nullopt : std::optional<std::size_t>(0);
    for (const auto same :
         {+[](const WheelIdentity&a, const WheelIdentity&b) { return a.guid == b.guid; },
          +[](const WheelIdentity&a, const WheelIdentity&b) { return a.name == b.name; }}) {
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            if (same(wheels[i].identity, *choice))
                return i;
        }
    }
    return std::nullopt;
}

std::unique_ptr<WheelDevice> open_wheel(Wheel& wheel, int index) {
    std::unique_ptr<WheelDevice> device = wheel.open(index);
    if (device && (device->capabilities() & HAPTIC_CONSTANT) == 0)
        device.reset();
    return device;
}

}  // namespace ffb

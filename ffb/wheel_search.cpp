#include "ffb/wheel.hpp"

namespace ffb {

std::vector<WheelCandidate> list_wheels(Wheel& wheel, int joysticks) {
    std::vector<WheelCandidate> wheels;
    for (int index = 0; index < joysticks; ++index) {
        if (std::optional<WheelIdentity> identity = wheel.probe(index))
            wheels.push_back({index, *std::move(identity)});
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

std::optional<unsigned> open_wheel(Wheel& wheel, int index) {
    if (!wheel.open_joystick(index))
        return std::nullopt;
    const bool haptic_open = wheel.open_haptic();
    if (haptic_open) {
        if (const unsigned caps = wheel.query(); (caps & HAPTIC_CONSTANT) != 0)
            return caps;
        wheel.close_haptic();
    }
    wheel.close_joystick();
    return std::nullopt;
}

}  // namespace ffb

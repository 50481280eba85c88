/*
 * Finds button presses by comparing each reading with the previous one, which both classes store.
 */
#include "ffb/wheel_buttons.hpp"

namespace ffb {

bool PressWatch::pressed(bool down) {
    const bool was_up = down_.has_value() && !*down_;
    down_ = down;
    return down && was_up;
}

std::optional<int> ButtonListen::press(const WheelButtons& down) {
    // Without an earlier reading nothing is fresh.
    const WheelButtons fresh = down_ ? down & ~*down_ : WheelButtons{};
    down_ = down;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (fresh[i])
            return static_cast<int>(i);
    }
    return std::nullopt;
}

}  // namespace ffb

#pragma once

#include <bitset>
#include <optional>

#include "settings/wheel_settings.hpp"
#include "state/wheel_tasks.hpp"

namespace ffb {

// The wheel's buttons held down at one reading, by SDL's number; buttons beyond the highest one
// that can be bound are not read.
using WheelButtons = std::bitset<MAX_WHEEL_BUTTON + 1>;

// Tells a press of one button from its readings: the reading that finds it down after one that
// found it up. Held for many ticks it is one press; a button already down at the first reading
// (held while the wheel was taken, or since it was bound) is no press until let go.
class PressWatch {
  public:
    bool pressed(bool down);
    void forget() { down_.reset(); }

  private:
    std::optional<bool> down_;
};

// Waits for the press of any button, to bind it, until BUTTON_LISTEN_TIME has passed. Buttons
// already down when it starts count only once let go and pressed again.
class ButtonListen {
  public:
    explicit ButtonListen(double now) : until_(now + BUTTON_LISTEN_TIME) {}

    // The lowest button newly pressed at this reading, if any.
    std::optional<int> press(const WheelButtons& down);
    bool timed_out(double now) const { return now >= until_; }

  private:
    double until_;
    std::optional<WheelButtons> down_;
};

}  // namespace ffb

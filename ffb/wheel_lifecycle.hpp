#pragma once

#include <optional>

#include "settings/wheel_choice.hpp"

namespace ffb {

// Seconds between two searches while no wheel is in use.
inline constexpr double WHEEL_SEARCH_PERIOD = 2.0;
// Seconds of unbroken failed effect updates after which the wheel in use counts as gone.
inline constexpr double WHEEL_LOSS_TIME = 0.5;

// Tells from each tick whether the wheel in use has gone: detached, or its effect updates
// failing without a break for WHEEL_LOSS_TIME (a USB hiccup can leave the handle attached
// while the device no longer answers).
class LossWatch {
  public:
    bool gone(bool attached, bool update_ok, double now);

  private:
    std::optional<double> failing_since_;
};

// Where the force-feedback worker stands with its wheel, between ticks and searches.
struct WheelLife {
    bool in_use = false;
    bool searched = false;  // a search has run: the no-wheel line belongs to the first one only
    bool missing = false;   // a search failed or the wheel was lost since a wheel was last taken
    bool lost = false;      // the last wheel in use went away and none has been taken since
    double next_search = 0.0;
    double next_check = 0.0;  // while in use: when to look again for new wheels and the choice
    int joysticks_seen = -1;
    std::optional<WheelIdentity> choice_seen;
    WheelIdentity current;
    LossWatch loss;
};

}  // namespace ffb

#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "actions/player_actions.hpp"
#include "ffb/button_follow.hpp"
#include "ffb/force_tick.hpp"
#include "ffb/min_force_measure.hpp"
#include "ffb/wheel.hpp"
#include "state/program_status.hpp"
#include "state/wheel_tasks.hpp"

namespace ffb {

// Seconds between two ticks at the start rate, and while a measurement runs: its steps are
// counted in ticks of 8 ms.
inline constexpr double TICK_PERIOD = 1.0 / BASE_TICK_RATE;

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

// Where the force-feedback worker stands with its wheel, between ticks and searches. Its times are
// the clock's monotonic seconds.
struct WheelLife {
    std::unique_ptr<WheelDevice> device;                 // the wheel in use; none while searching
    DirectionType direction = DirectionType::cartesian;  // of the effect the wheel accepted
    bool searched = false;  // a search has run: the no-wheel line belongs to the first one only
    bool missing = false;   // a search failed or the wheel was lost since a wheel was last taken
    bool lost = false;      // the last wheel in use went away and none has been taken since
    double next_search = 0.0;
    double next_check = 0.0;  // while in use: when to look again for new wheels and the choice
    double next_tick = 0.0;   // while in use: when the next tick is due
    int joysticks_seen = -1;
    std::optional<WheelIdentity> choice_seen;
    WheelIdentity current;
    LossWatch loss;
};

// The force-feedback worker: the wheel's life and, while a wheel is in use, its ticks. Made
// before the threads start, so that its status and its tasks can be handed to the actions; from
// then on touched by that worker's thread alone, but for `status` and `tasks`, which are safe
// from any thread.
struct FfbWorker {
    FfbContext context;
    Wheel& wheel;
    // Tells the player, in the tray, when no wheel is found at start, and when one comes or goes.
    std::function<void(const std::string& message)> notify{};
    // What the wheel's own button does, and what a measurement or a binding stores, go through
    // the player's actions, as the tray's and the page's do. Without them the button binds and
    // flips nothing and a measurement stores nothing.
    PlayerActions* actions = nullptr;
    // What this worker publishes of its wheel: written here alone, read by the actions and,
    // through them, the page.
    ProgramStatus status{};
    // The page's requests to the wheel in use: posted by the actions from any thread, taken and
    // answered here at the next tick.
    WheelTasks tasks{};
    WheelLife life{};
    std::optional<TickState> tick{};  // while a wheel is in use
    ButtonFollow buttons{};
    std::optional<MinForceMeasure> measure{};  // runs in place of the ticks
};

// One thing that happened to the wheel, told once: always to the journal, and where given, the
// same news as a line on standard output and as a notification in the tray.
struct WheelNews {
    std::string journal;
    std::string out{};
    std::string tray{};
};
void tell(FfbWorker& worker, std::ostream& out, const WheelNews& news);

}  // namespace ffb

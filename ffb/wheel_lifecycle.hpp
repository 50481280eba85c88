#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "actions/player_actions.hpp"
#include "ffb/force_tick.hpp"
#include "ffb/min_force_measure.hpp"
#include "ffb/wheel.hpp"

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
    int joysticks_seen = -1;
    std::optional<WheelIdentity> choice_seen;
    WheelIdentity current;
    LossWatch loss;
};

// What the player reads when a measurement of the minimum force fails.
inline constexpr std::string_view MEASURE_NOT_MOVED =
    "O volante nao se moveu: solte o volante e tente de novo";
inline constexpr std::string_view MEASURE_TOO_LONG =
    "A medicao passou de 15 s: solte o volante e tente de novo";
inline constexpr std::string_view MEASURE_SWITCHED_OFF =
    "Force feedback desligado: ligue o FFB ativo e tente de novo";
inline constexpr std::string_view MEASURE_WHEEL_LOST = "Volante desconectado durante a medicao";

// The wheel's buttons as the worker follows them from tick to tick.
struct ButtonFollow {
    std::optional<int> bound;  // the button the press watch follows
    PressWatch press;
    std::optional<ButtonListen> listen;  // waiting for a press to bind
};

// The force-feedback worker: the wheel's life and, while a wheel is in use, its ticks. Owned by
// that worker alone.
struct FfbWorker {
    FfbContext context;
    Wheel& wheel;
    // Tells the player, in the tray, when no wheel is found at start, and when one comes or goes.
    std::function<void(const std::string& message)> notify{};
    // What the wheel's own button does, and what a measurement or a binding stores, go through
    // the player's actions, as the tray's and the page's do. Without them the button binds and
    // flips nothing and a measurement stores nothing.
    PlayerActions* actions = nullptr;
    WheelLife life{};
    std::optional<TickState> tick{};  // while a wheel is in use
    ButtonFollow buttons{};
    std::optional<MinForceMeasure> measure{};  // runs in place of the ticks
};

// SDL's start, then the first search: see ffb_search. Returns whether a wheel was taken.
bool ffb_start(FfbWorker& worker, std::ostream& out);

// One search: the qualifying wheels are listed and published, and the first (or the one the
// player chose) is taken: its own centring off, the effect, gain 60, run, the start-up sweep
// and a new tick state. The first search that finds no wheel writes the no-wheel line to `out`.
// Returns whether a wheel was taken.
bool ffb_search(FfbWorker& worker, std::ostream& out);

// One step of the worker's life: with a wheel, the page's requests taken, one tick (or one step
// of a measurement) and its 8 ms pause, letting the wheel go when it is lost (one line to `out`)
// or no longer the one the player wants, then the wheel's buttons followed; without one, the
// page's requests turned down, and a search when it is due, else a pause until it is.
void ffb_step(FfbWorker& worker, std::ostream& out);

// The force-feedback worker: start, then step for the life of the process. Every tick is
// recorded and the wheel's comings and goings are told to the monitor's journal.
[[noreturn]] void ffb_loop(const FfbContext& context, Wheel& wheel, std::ostream& out,
                           std::function<void(const std::string&)> notify, PlayerActions& actions);

}  // namespace ffb

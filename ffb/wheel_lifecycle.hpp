#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "actions/player_actions.hpp"
#include "ffb/ffb_worker.hpp"
#include "ffb/measure_run.hpp"

namespace ffb {

// Seconds between two searches while no wheel is in use.
inline constexpr double WHEEL_SEARCH_PERIOD = 2.0;

// SDL's start, then the first search: see ffb_search. Returns whether a wheel was taken.
bool ffb_start(FfbWorker& worker, std::ostream& out);

// One search: the qualifying wheels are listed and published, and the first (or the one the
// player chose) is taken: its own centring off, the effect, gain 60, run, the start-up sweep
// and a new tick state. The first search that finds no wheel writes the no-wheel line to `out`.
// Returns whether a wheel was taken.
bool ffb_search(FfbWorker& worker, std::ostream& out);

// One step of the worker's life: with a wheel, the page's requests taken, one tick (or one step
// of a measurement) and its pause, letting the wheel go when it is lost (one line to `out`)
// or no longer the one the player wants, then the wheel's buttons followed; without one, the
// page's requests turned down, and a search when it is due, else a pause until it is.
void ffb_step(FfbWorker& worker, std::ostream& out);

// The force-feedback worker: start, then step for the life of the process, on the thread that
// calls it. Every tick is recorded and the wheel's comings and goings are told to the monitor's
// journal.
[[noreturn]] void ffb_loop(FfbWorker& worker, std::ostream& out);

}  // namespace ffb

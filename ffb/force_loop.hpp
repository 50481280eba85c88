#pragma once

#include <iosfwd>

#include "ffb/wheel.hpp"
#include "host/clock.hpp"
#include "state/state.hpp"

namespace ffb {

// What the force-feedback worker holds for its whole life. Owned by that worker alone.
struct FfbWorker {
    State& state;
    Wheel& wheel;
    Clock& clock;
    int effect_id = 0;
    int last_pos = 0;
};

// Wheel search and effect set-up. Writes the no-wheel line to `out` and returns false when no
// wheel qualifies.
bool ffb_start(FfbWorker& worker, std::ostream& out);

// The force of one enabled tick for a position and velocity, from the keys of `state`.
double compute_force(State& state, Clock& clock, int pos, int velocity);

// One tick: read the axis, compute the force (0 while disabled), write the level.
void ffb_tick(FfbWorker& worker);

// The force-feedback worker: start, then tick every 8 ms for the life of the process.
// Returns only when no wheel qualifies.
void ffb_loop(State& state, Wheel& wheel, Clock& clock, std::ostream& out);

}  // namespace ffb

#pragma once

#include <iosfwd>
#include <optional>

#include "ffb/event_detector.hpp"
#include "ffb/glide.hpp"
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
    std::optional<EventDetector> event_detector{};  // made after the start-up sweep
    Glide glide{0};
};

// Wheel search, effect set-up, the start-up sweep and the event detector. Writes the no-wheel
// line to `out` and returns false when no wheel qualifies.
bool ffb_start(FfbWorker& worker, std::ostream& out);

// The unclamped sum of every term of one enabled tick for a position and velocity, reading the
// keys of `state` at their points of use. Ticks the event detector once.
double force_sum(State& state, Clock& clock, EventDetector& event_detector, int pos, int velocity);

// The force that the wheel receives for a sum: clamped to [-1, 1], and 0 when not finite.
double force_from_sum(double sum);

// The force of one enabled tick.
double compute_force(State& state, Clock& clock, EventDetector& event_detector, int pos,
                     int velocity);

// One tick: read the axis, compute the force (0 while disabled), write the level, glided after
// a connection, a disconnection or the master switch turning on.
void ffb_tick(FfbWorker& worker);

// The force-feedback worker: start, then tick every 8 ms for the life of the process.
// Returns only when no wheel qualifies.
void ffb_loop(State& state, Wheel& wheel, Clock& clock, std::ostream& out);

}  // namespace ffb

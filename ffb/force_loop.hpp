#pragma once

#include <iosfwd>
#include <optional>

#include "ffb/event_detector.hpp"
#include "ffb/wheel.hpp"
#include "host/clock.hpp"
#include "state/monitor.hpp"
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
    Monitor* monitor = nullptr;                     // where ticks and events are recorded
};

// The terms of one enabled tick, each as it enters the sum.
struct ForceTerms {
    double spring = 0.0;
    double damper = 0.0;
    double rpm_vib = 0.0;
    double idle_vib = 0.0;
    double stuck_vib = 0.0;
    double tip_vib = 0.0;
    double field_vib = 0.0;
    double event = 0.0;

    // Added from left to right in the tick's order: spring and damper first, then the
    // vibrations, then the event term.
    double sum() const {
        return spring + damper + rpm_vib + idle_vib + stuck_vib + tip_vib + field_vib + event;
    }
};

// Wheel search, effect set-up, the start-up sweep and the event detector. Writes the no-wheel
// line to `out` and returns false when no wheel qualifies.
bool ffb_start(FfbWorker& worker, std::ostream& out);

// Every term of one enabled tick for a position and velocity, reading the keys of `state` at
// their points of use. Ticks the event detector once.
ForceTerms force_terms(State& state, Clock& clock, EventDetector& event_detector, int pos,
                       int velocity);

// The unclamped sum of every term of one enabled tick for a position and velocity, reading the
// keys of `state` at their points of use. Ticks the event detector once.
double force_sum(State& state, Clock& clock, EventDetector& event_detector, int pos, int velocity);

// The force that the wheel receives for a sum: clamped to [-1, 1], and 0 when not finite.
double force_from_sum(double sum);

// The force of one enabled tick.
double compute_force(State& state, Clock& clock, EventDetector& event_detector, int pos,
                     int velocity);

// One tick: read the axis, compute the force (0 while disabled), write the level, record it.
void ffb_tick(FfbWorker& worker);

// Writes one tick into the worker's record, if it has one. Never blocks and never allocates.
void record_tick(FfbWorker& worker, int pos, int velocity, bool enabled, const ForceTerms& terms,
                 std::int16_t level);

// The force-feedback worker: start, then tick every 8 ms for the life of the process.
// Returns only when no wheel qualifies.
void ffb_loop(State& state, Wheel& wheel, Clock& clock, std::ostream& out,
              Monitor* monitor = nullptr);

}  // namespace ffb

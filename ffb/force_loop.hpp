#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "ffb/event_detector.hpp"
#include "ffb/glide.hpp"
#include "ffb/wheel.hpp"
#include "ffb/wheel_lifecycle.hpp"
#include "host/clock.hpp"
#include "monitor/force_record.hpp"
#include "monitor/monitor.hpp"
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
    DirectionType direction = DirectionType::cartesian;  // of the effect the wheel accepted
    bool update_ok = true;                               // the last tick's update went through
    WheelLife life{};
    // Tells the player, in the tray, when no wheel is found at start, and when one comes or goes.
    std::function<void(const std::string& message)> notify{};
    Monitor* monitor = nullptr;  // where ticks and wheel events are recorded
};

// SDL's start, then the first search: see ffb_search. Returns whether a wheel was taken.
bool ffb_start(FfbWorker& worker, std::ostream& out);

// One search: the qualifying wheels are listed and published, and the first (or the one the
// player chose) is taken: its own centring off, the effect, gain 60, run, the start-up sweep
// and a new event detector. The first search that finds no wheel writes the no-wheel line to
// `out`. Returns whether a wheel was taken.
bool ffb_search(FfbWorker& worker, std::ostream& out);

// One step of the worker's life: with a wheel, one tick and its 8 ms pause, letting the wheel
// go when it is lost (one line to `out`) or no longer the one the player wants; without one, a
// search when it is due, else a pause until it is.
void ffb_step(FfbWorker& worker, std::ostream& out);

// Every term of one enabled tick for a position and velocity, reading the keys of `state` at
// their points of use. Ticks the event detector once.
ForceTerms force_terms(State& state, Clock& clock, EventDetector& event_detector, int pos,
                       int velocity);

// The unclamped sum of force_terms.
double force_sum(State& state, Clock& clock, EventDetector& event_detector, int pos, int velocity);

// The force that the wheel receives for a sum: clamped to [-1, 1], and 0 when not finite.
double force_from_sum(double sum);

// The force of one enabled tick.
double compute_force(State& state, Clock& clock, EventDetector& event_detector, int pos,
                     int velocity);

// One tick: read the axis, compute the force (0 while disabled), write the level, glided after
// a connection, a disconnection or the master switch turning on, and record it.
void ffb_tick(FfbWorker& worker);

// Writes one tick into the worker's record, if it has one. Never blocks and never allocates.
void record_tick(FfbWorker& worker, int pos, int velocity, bool enabled, const ForceTerms& terms,
                 std::int16_t level);

// The force-feedback worker: start, then step for the life of the process. With a monitor,
// every tick is recorded and the wheel's comings and goings are told to its journal.
[[noreturn]] void ffb_loop(State& state, Wheel& wheel, Clock& clock, std::ostream& out,
                           std::function<void(const std::string&)> notify,
                           Monitor* monitor = nullptr);

}  // namespace ffb

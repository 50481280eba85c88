#pragma once

#include <cstdint>
#include <string>

#include "ffb/event_detector.hpp"
#include "ffb/glide.hpp"
#include "ffb/stabiliser.hpp"
#include "ffb/wheel.hpp"
#include "host/clock.hpp"
#include "monitor/monitor.hpp"
#include "settings/settings.hpp"
#include "settings/settings_store.hpp"
#include "state/state.hpp"

namespace ffb {

// What the force-feedback worker shares with the rest of the program, for its whole life.
struct FfbContext {
    State& state;
    const SettingsStore& settings;
    Monitor& monitor;
    Clock& clock;
};

// What the tick carries from one tick to the next for the wheel in use. Made anew for each
// wheel taken, after its start-up sweep, so the event detector's references and the glide start
// from the wheel's first tick.
struct TickState {
    TickState(const FfbContext& context, int effect_id);

    int effect_id;
    int last_pos = 0;
    EventDetector event_detector;
    Glide glide;
    std::uint64_t set_serial;  // of the settings that the last tick read
    bool update_ok = true;     // the last tick's update went through
    std::int16_t level = 0;    // the last tick's level as shaped for the wheel, unstabilised
    Stabiliser stabiliser;
    bool stabilised = true;  // false only to measure the rim without it
    std::string wheel_guid;  // of the wheel in use, whose response shapes every level
    // The connected game's stream has stopped: the force is that of no game until values
    // arrive again.
    bool stalled = false;
    // The connection epoch when no game was last seen connected: a game connected since then
    // that has not moved it has sent no values yet, and the record holds those of no game.
    std::uint64_t epoch_without_game = ~std::uint64_t{0};
    // The record holds a connected game's values (true also when they have stalled).
    bool game_values = false;
    // The live keys at their start values: what the force is computed from with no game's
    // values, as before any game connected, so that before, during a stall and after a
    // disconnection the wheel weighs the same.
    State resting;
};

// Every term of one enabled tick for a position and velocity but the event: the live keys of
// `state` read at their points of use, the settings from the one value the tick read.
ForceTerms steady_terms(State& state, const Settings& settings, Clock& clock, int pos,
                        int velocity);

// Every term of one enabled tick, the event's too: ticks the event detector once.
ForceTerms force_terms(State& state, const Settings& settings, Clock& clock,
                       EventDetector& event_detector, int pos, int velocity);

// The force that the wheel receives for a sum: clamped to [-1, 1], and 0 when not finite. The
// one clamp on the way to the wheel.
double force_from_sum(double sum);

// The force of one enabled tick.
double compute_force(State& state, const Settings& settings, Clock& clock,
                     EventDetector& event_detector, int pos, int velocity);

// Writes one tick into the monitor's record. Never blocks and never allocates.
void record_tick(const FfbContext& context, int pos, int velocity, bool enabled,
                 const ForceTerms& terms, std::int16_t level, bool telemetry_stalled = false);

// One tick: read the axis, compute the force (0 while disabled) from the settings in force,
// read once, and from the game's values (the start values while none are in or its stream is
// stalled), write
// the level, glided after a connection, a disconnection, a stall and its end, another set of
// settings taking force or the master switch turning on, then shaped by the wheel's response,
// and record it: the level as the wheel receives it, the clip as the force was computed.
void ffb_tick(const FfbContext& context, WheelDevice& wheel, TickState& tick);
// The same tick with the settings given rather than read from the store.
void ffb_tick(const FfbContext& context, WheelDevice& wheel, TickState& tick,
              const Settings& settings);

}  // namespace ffb

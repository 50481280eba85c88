/*
 * Each tick reads four telemetry values between two looks at the connection epoch and compares
 * them with those the previous tick kept. Changes queue jolts, which stay in a list until their
 * duration runs out, while the change of speed also gives a bias and a vibration worked out
 * afresh. The comparisons must come before the references are replaced; when the epoch has moved,
 * the tick replaces them and returns the live jolts alone.
 */
#include "ffb/event_detector.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ffb/telemetry_effects.hpp"

namespace ffb {

EventDetector::EventDetector(const State& state, Clock& clock)
    : prev_time(clock.monotonic()), state_(state), clock_(clock) {
    Compared compared;
    // The result is not needed, as there is nothing to compare yet, but the call also stores the
    // epoch that the first tick checks against.
    read_compared(compared);
    take_references(compared);
    // A few jolts at most overlap; reserving keeps the tick free of allocations.
    _active_jolts.reserve(16);
}

bool EventDetector::read_compared(Compared& compared) {
    const ConnectionEpoch& epoch = state_.connection_epoch;
    const std::uint64_t opened = epoch.open_read();
    compared = {state_.engine_started.load(), state_.gear.load(), state_.implement_count.load(),
                state_.speed.load()};
    const std::uint64_t closed = epoch.close_read();
    const bool same =
        opened == seen_epoch_ && closed == opened && !ConnectionEpoch::is_writing(opened);
    // A group written while the keys were read may have left a mix of before and after in
    // them: an odd mark makes the next tick take its references again.
    seen_epoch_ = closed == opened ? closed : closed | 1;
    return same;
}

void EventDetector::take_references(const Compared& compared) {
    prev_engine_started = compared.engine_started;
    prev_gear = compared.gear;
    prev_implement_count = compared.implement_count;
    prev_speed = compared.speed;
}

void EventDetector::add_jolt(const JoltTriple& jolt, int intensity_pct) {
    if (intensity_pct <= 0)
        return;
    _active_jolts.push_back(
        {clock_.monotonic(), jolt.amplitude * intensity_pct / 100.0, jolt.freq, jolt.duration});
}

double EventDetector::compute_jolt_force(double now) {
    double total = 0.0;
    auto kept = _active_jolts.begin();
    // Live jolts are moved forward in place, so nothing is allocated. A gear shift at full
    // intensity, 0.06 s into its 0.12, has half its weight left and is 2.1 turns in: 0.22 * 0.5 *
    // cos(0.2 pi), about 0.089.
    for (const Jolt& jolt : _active_jolts) {
        const double t = now - jolt.start;
        if (t >= jolt.duration)
            continue;
        total += jolt.amplitude * (1.0 - t / jolt.duration) *
                 std::cos(2.0 * std::numbers::pi * jolt.freq * t);
        *kept++ = jolt;
    }
    _active_jolts.erase(kept, _active_jolts.end());
    return total;
}

double EventDetector::acceleration_bias(const Settings& settings, double accel) const {
    // The test is negated so that an acceleration that is not a number gives 0 too.
    if (!(std::abs(accel) >= ACCEL_DEADZONE))
        return 0.0;
    const int intensity = accel > 0 ? settings.ev_aceleracao : settings.ev_desaceleracao;
    // The clamp is reached at 12.5 units per second; 5 gives 0.1, which an intensity of 50 halves.
    const double raw = std::clamp(accel * ACCEL_SCALE, -MAX_ACCEL_BIAS, MAX_ACCEL_BIAS);
    return raw * intensity / 100.0;
}

double EventDetector::engine_brake_vibration(const Settings& settings, double accel,
                                             double wall) const {
    if (!(ENGINE_BRAKE_MAX_DECEL <= accel && accel <= ENGINE_BRAKE_MIN_DECEL) ||
        state_.gear.load() == 0 || !(state_.rpm.load() > ENGINE_BRAKE_RPM_MIN) ||
        state_.handbrake.load())
        return 0.0;
    return oscillation(wall, ENGINE_BRAKE_VIB_FREQ) * ENGINE_BRAKE_VIB_AMPLITUDE *
           settings.ev_freio_motor / 100.0;
}

double EventDetector::tick(const Settings& settings) {
    const double now = clock_.monotonic();
    const double dt = now - prev_time;
    // Moved on before the early return below, so that the next tick divides by its own span alone.
    prev_time = now;

    Compared now_seen;
    if (!read_compared(now_seen)) {
        take_references(now_seen);
        return compute_jolt_force(now);
    }

    if (now_seen.engine_started && !prev_engine_started)
        add_jolt(JOLT_ENGINE_ON, settings.ev_ligar);
    else if (!now_seen.engine_started && prev_engine_started)
        add_jolt(JOLT_ENGINE_OFF, settings.ev_desligar);

    if (now_seen.gear != prev_gear)
        add_jolt(JOLT_GEAR_SHIFT, settings.ev_marcha);

    if (now_seen.implement_count > prev_implement_count)
        add_jolt(JOLT_IMPLEMENT_ATTACH, settings.ev_engate);
    else if (now_seen.implement_count < prev_implement_count)
        add_jolt(JOLT_IMPLEMENT_DETACH, settings.ev_desengate);

    // From 20.00 to 19.92 in 8 ms is -10, past the hard-brake threshold; a clock that has not
    // moved gives 0. This has to come before the references take the new speed.
    const double accel = dt > 0 ? (now_seen.speed - prev_speed) / dt : 0.0;
    take_references(now_seen);

    if (accel <= HARD_BRAKE_THRESHOLD)
        add_jolt(JOLT_HARD_BRAKE, settings.ev_frenagem);

    const double bias = acceleration_bias(settings, accel);
    const double engine_brake = engine_brake_vibration(settings, accel, clock_.now());
    return bias + engine_brake + compute_jolt_force(now);
}

}  // namespace ffb

#include "ffb/event_detector.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ffb/telemetry_effects.hpp"

namespace ffb {

EventDetector::EventDetector(const State& state, Clock& clock)
    : prev_engine_started(state.engine_started.load()),
      prev_gear(state.gear.load()),
      prev_implement_count(state.implement_count.load()),
      prev_speed(state.speed.load()),
      prev_time(clock.now()),
      state_(state),
      clock_(clock) {
    // A few jolts at most overlap; reserving keeps the tick free of allocations.
    _active_jolts.reserve(16);
}

void EventDetector::add_jolt(const JoltTriple& jolt, int intensity_pct) {
    if (intensity_pct <= 0)
        return;
    _active_jolts.push_back(
        {clock_.now(), jolt.amplitude * intensity_pct / 100.0, jolt.freq, jolt.duration});
}

double EventDetector::compute_jolt_force(double now) {
    double total = 0.0;
    auto kept = _active_jolts.begin();
    for (Jolt jolt : _active_jolts) {
        double t = now - jolt.start;
        if (t < 0.0) {
            // The clock was set back. Counting the jolt from now keeps it at its queued
            // amplitude at most and lets it fade within its duration, however far back the
            // clock went.
            t = 0.0;
            jolt.start = now;
        }
        if (t >= jolt.duration)
            continue;
        total += jolt.amplitude * (1.0 - t / jolt.duration) *
                 std::cos(2.0 * std::numbers::pi * jolt.freq * t);
        *kept++ = jolt;
    }
    _active_jolts.erase(kept, _active_jolts.end());
    return total;
}

double EventDetector::acceleration_bias(double accel) const {
    if (!(std::abs(accel) >= ACCEL_DEADZONE))
        return 0.0;
    const int intensity = accel > 0 ? state_.ev_aceleracao.load() : state_.ev_desaceleracao.load();
    const double raw = std::clamp(accel * ACCEL_SCALE, -MAX_ACCEL_BIAS, MAX_ACCEL_BIAS);
    return raw * intensity / 100.0;
}

double EventDetector::engine_brake_vibration(double accel, double now) const {
    if (!(ENGINE_BRAKE_MAX_DECEL <= accel && accel <= ENGINE_BRAKE_MIN_DECEL) ||
        state_.gear.load() == 0 || !(state_.rpm.load() > ENGINE_BRAKE_RPM_MIN) ||
        state_.handbrake.load())
        return 0.0;
    return oscillation(now, ENGINE_BRAKE_VIB_FREQ) * ENGINE_BRAKE_VIB_AMPLITUDE *
           state_.ev_freio_motor.load() / 100.0;
}

double EventDetector::tick() {
    const double now = clock_.now();
    const double dt = now - prev_time;
    prev_time = now;

    const bool engine_started = state_.engine_started.load();
    if (engine_started && !prev_engine_started)
        add_jolt(JOLT_ENGINE_ON, state_.ev_ligar.load());
    else if (!engine_started && prev_engine_started)
        add_jolt(JOLT_ENGINE_OFF, state_.ev_desligar.load());
    prev_engine_started = engine_started;

    const std::int64_t gear = state_.gear.load();
    if (gear != prev_gear)
        add_jolt(JOLT_GEAR_SHIFT, state_.ev_marcha.load());
    prev_gear = gear;

    const std::int64_t implement_count = state_.implement_count.load();
    if (implement_count > prev_implement_count)
        add_jolt(JOLT_IMPLEMENT_ATTACH, state_.ev_engate.load());
    else if (implement_count < prev_implement_count)
        add_jolt(JOLT_IMPLEMENT_DETACH, state_.ev_desengate.load());
    prev_implement_count = implement_count;

    const double speed = state_.speed.load();
    const double accel = dt > 0 ? (speed - prev_speed) / dt : 0.0;
    prev_speed = speed;

    if (accel <= HARD_BRAKE_THRESHOLD)
        add_jolt(JOLT_HARD_BRAKE, state_.ev_frenagem.load());

    const double bias = acceleration_bias(accel);
    const double engine_brake = engine_brake_vibration(accel, now);
    return bias + engine_brake + compute_jolt_force(now);
}

}  // namespace ffb

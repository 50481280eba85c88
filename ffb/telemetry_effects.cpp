/*
 * Computes the force feedback's telemetry part: factors on the spring's magnitude and vibration
 * terms on the force scale. The tip verdict is an argument of both apply_magnitude_factors and
 * tip_vibration, so one verdict can serve both. State fields are loaded one by one, not as a
 * snapshot, and only stuck_vibration writes to the state.
 */
#include "ffb/telemetry_effects.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ffb {

double oscillation(double now, double freq) {
    // Epoch seconds times a frequency run to tens of billions of turns, and sin() of so large an
    // angle first reduces it the slow way. Dropping the whole turns first gives the same phase,
    // rounded once less.
    const double turns = now * freq;
    return std::sin((turns - std::floor(turns)) * 2.0 * std::numbers::pi);
}

double mass_ratio(const State& state) {
    const double mass = state.mass.load();
    if (mass > 0.0)
        return std::max(0.0, state.total_mass.load() - mass) / mass;
    return 0.0;
}

bool is_tip_risk(const State& state, const Settings& settings, double mass_ratio) {
    // Both limits count as risk: a total of 12 on an own mass of 8 gives a ratio of exactly 0.5,
    // enough at pitch -8.
    return settings.use_pitch_weight.on() && state.pitch.load() <= TIP_PITCH_THRESHOLD &&
           mass_ratio >= TIP_MASS_RATIO_THRESHOLD;
}

double apply_magnitude_factors(const State& state, const Settings& settings, double magnitude,
                               bool is_tip_risk) {
    if (settings.use_speed.on()) {
        // Speed 25 gives 1.3; from 50 up the factor stays at 1.6.
        const double speed_factor =
            1.0 + std::min(state.speed.load() / SPEED_REF, 1.0) * SPEED_BOOST;
        magnitude *= speed_factor;
    }
    if (settings.use_engine_off.on() && !state.engine_started.load())
        magnitude *= ENGINE_OFF_MULT;
    if (settings.use_field_texture.on() && !state.is_on_field.load())
        magnitude *= ROAD_LIGHTNESS;
    if (settings.use_pitch_weight.on()) {
        const double pitch_norm = std::max(-1.0, std::min(1.0, state.pitch.load() / PITCH_REF));
        // Pitch -15 gives 0.5, and 0.2 with the tip risk taken off. The 0.1 floor below keeps the
        // factor positive, so the spring cannot change sign if the constants grow.
        double pitch_factor = 1.0 + pitch_norm * PITCH_WEIGHT_SWING;
        if (is_tip_risk)
            pitch_factor -= TIP_EXTRA_LIGHTNESS;
        magnitude *= std::max(0.1, pitch_factor);
    }
    return magnitude;
}

double rpm_vibration(const State& state, const Settings& settings, Clock& clock) {
    if (!settings.use_rpm_vib.on())
        return 0.0;
    const double rpm = state.rpm.load();
    // Written as a negated comparison so that NaN also ends here.
    if (!(rpm > 100))
        return 0.0;
    // Progress drives both pitch and strength: 1200 rpm gives 0.5, hence 14 Hz at a peak of
    // 0.0125.
    const double progress = std::min(1.0, rpm / RPM_REF);
    const double freq = VIB_FREQ_MIN + progress * (VIB_FREQ_MAX - VIB_FREQ_MIN);
    return oscillation(clock.now(), freq) * VIB_AMPLITUDE * progress;
}

double idle_vibration(const State& state, const Settings& settings, Clock& clock) {
    if (!settings.use_idle_vib.on() || !(state.rpm.load() > 100))
        return 0.0;
    const double fade = std::max(0.0, 1.0 - state.speed.load() / IDLE_VIB_SPEED_REF);
    return oscillation(clock.now(), IDLE_VIB_FREQ) * IDLE_VIB_AMPLITUDE * fade;
}

double stuck_vibration(State& state, const Settings& settings, Clock& clock) {
    if (!settings.use_stuck_vib.on())
        return 0.0;
    const double now = clock.monotonic();
    // The telemetry worker may clear the timer at any moment: work from this one reading and
    // write with single stores.
    const std::optional<double> stuck_since = state.stuck_since.load();
    if (!(std::abs(state.wheel_slip.load()) >= STUCK_SLIP_THRESHOLD)) {
        state.stuck_since.store(std::nullopt);
        return 0.0;
    }
    // The first slipping reading only starts the timer; any reading below the threshold clears it,
    // so the slip must last 0.8 s without a break. Durations use the monotonic clock, the wave the
    // wall clock.
    if (!stuck_since) {
        state.stuck_since.store(now);
        return 0.0;
    }
    if (now - *stuck_since >= STUCK_TIME_TO_CONFIRM)
        return oscillation(clock.now(), STUCK_VIB_FREQ) * STUCK_VIB_AMPLITUDE;
    return 0.0;
}

double tip_vibration(bool is_tip_risk, Clock& clock) {
    if (!is_tip_risk)
        return 0.0;
    return oscillation(clock.now(), TIP_VIB_FREQ) * TIP_VIB_AMPLITUDE;
}

double field_vibration(const State& state, const Settings& settings, Clock& clock) {
    if (!settings.use_field_texture.on() || !state.is_on_field.load() ||
        !(state.speed.load() > 1.0))
        return 0.0;
    // One reading places both sines at the same instant; halving their sum keeps the peak within
    // FIELD_VIB_AMPLITUDE.
    const double now = clock.now();
    return (oscillation(now, FIELD_VIB_FREQ_A) + oscillation(now, FIELD_VIB_FREQ_B)) * 0.5 *
           FIELD_VIB_AMPLITUDE;
}

}  // namespace ffb

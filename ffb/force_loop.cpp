/*
 * Runs the wheel's worker: one start, then steps without end. A tick reads the axis, adds up the
 * force terms, limits the sum, turns it into a level, glides it, sends it and records it. The last
 * position, the event detector and the glide carry over from one tick to the next, so ticks have
 * to run one after another on the same worker.
 */
#include "ffb/force_loop.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "ffb/force_model.hpp"
#include "ffb/telemetry_effects.hpp"

namespace ffb {

bool ffb_start(FfbWorker& worker, std::ostream& out) {
    worker.wheel.init();
    return ffb_search(worker, out);
}

ForceTerms force_terms(State& state, Clock& clock, EventDetector& event_detector, int pos,
                       int velocity) {
    // The tip vibration needs the tipping risk even when no spring is computed.
    const double ratio = mass_ratio(state);
    const bool tip_risk = is_tip_risk(state, ratio);

    ForceTerms terms;
    if (!in_center_band(pos)) {
        double magnitude = spring_magnitude(pos, state.K.load(), state.MIN_FORCE.load());
        magnitude = apply_magnitude_factors(state, magnitude, tip_risk);
        terms.spring = pos > 0 ? magnitude : -magnitude;
    }
    terms.damper = damping_force(velocity, state.K_VEL.load());

    terms.rpm_vib = rpm_vibration(state, clock);
    terms.idle_vib = idle_vibration(state, clock);
    terms.stuck_vib = stuck_vibration(state, clock);
    terms.tip_vib = tip_vibration(tip_risk, clock);
    terms.field_vib = field_vibration(state, clock);
    // The detector replaces its references here, so a second call in the same tick would find the
    // changes already taken.
    terms.event = event_detector.tick();
    return terms;
}

double force_sum(State& state, Clock& clock, EventDetector& event_detector, int pos, int velocity) {
    return force_terms(state, clock, event_detector, pos, velocity).sum();
}

// The test has to come before the clamp, which would turn an infinity into full force and let a
// NaN through to the integer conversion in level_from_force.
double force_from_sum(double sum) {
    // Telemetry and coefficients are not screened; a non-finite sum holds the wheel at rest.
    if (!std::isfinite(sum))
        return 0.0;
    return std::clamp(sum, -1.0, 1.0);
}

double compute_force(State& state, Clock& clock, EventDetector& event_detector, int pos,
                     int velocity) {
    return force_from_sum(force_sum(state, clock, event_detector, pos, velocity));
}

namespace {

std::int16_t glided_level(FfbWorker& worker, double force, bool enabled) {
    // The epoch is read after the force, so a tick that saw any value of a new connection or
    // of a reset also sees the epoch move.
    const std::int16_t level = worker.glide.level(
        level_from_force(force), enabled, worker.state.connection_epoch.close_read(), worker.clock);
    worker.state.glide_active.store(worker.glide.active());
    return level;
}

}  // namespace

void ffb_tick(FfbWorker& worker) {
    const int pos = worker.wheel.read_axis();
    // Raw units per tick: 1050 and then 1200 gives 150, a tenth of VEL_NORM. The position is kept
    // while disabled too, so switching on does not see all the travel since as one movement.
    const int velocity = pos - worker.last_pos;
    worker.last_pos = pos;
    // Read once, so that the terms, the glide and the record agree even if the switch changes
    // during the tick.
    const bool enabled = worker.state.enabled.load();
    // An enabled tick needs the detector to have been made already; a disabled one leaves it
    // untouched.
    const ForceTerms terms =
        enabled ? force_terms(worker.state, worker.clock, *worker.event_detector, pos, velocity)
                : ForceTerms{};
    const double force = enabled ? force_from_sum(terms.sum()) : 0.0;
    const std::int16_t level = glided_level(worker, force, enabled);
    worker.update_ok = worker.wheel.update_level(worker.effect_id, level);
    record_tick(worker, pos, velocity, enabled, terms, level);
}

void record_tick(FfbWorker& worker, int pos, int velocity, bool enabled, const ForceTerms& terms,
                 std::int16_t level) {
    Monitor* monitor = worker.monitor;
    if (!monitor)
        return;
    // The record keeps the sum from before the clamp, beside the level that was sent.
    const double sum = terms.sum();
    monitor->forces.push({
        .time = worker.clock.now(),
        .pos = pos,
        .velocity = velocity,
        .sum = sum,
        .level = level,
        .enabled = enabled,
        .clipped = tick_clipped(sum, enabled),
        .game_connected = worker.state.game_connected.load(),
        .terms = terms,
        .telemetry_bodies = monitor->telemetry_bodies.load(std::memory_order_relaxed),
    });
}

void ffb_loop(State& state, Wheel& wheel, Clock& clock, std::ostream& out,
              std::function<void(const std::string&)> notify, Monitor* monitor) {
    FfbWorker worker{state, wheel, clock};
    worker.notify = std::move(notify);
    worker.monitor = monitor;
    // The result is not needed: without a wheel, the steps below search again.
    ffb_start(worker, out);
    for (;;)
        ffb_step(worker, out);
}

}  // namespace ffb

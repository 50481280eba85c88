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

double force_sum(State& state, Clock& clock, EventDetector& event_detector, int pos, int velocity) {
    // The tip vibration needs the tipping risk even when no spring is computed.
    const double ratio = mass_ratio(state);
    const bool tip_risk = is_tip_risk(state, ratio);

    double spring_force = 0.0;
    if (!in_center_band(pos)) {
        double magnitude = spring_magnitude(pos, state.K.load(), state.MIN_FORCE.load());
        magnitude = apply_magnitude_factors(state, magnitude, tip_risk);
        spring_force = pos > 0 ? magnitude : -magnitude;
    }
    spring_force += damping_force(velocity, state.K_VEL.load());

    const double vib_force = rpm_vibration(state, clock);
    const double idle_vib_force = idle_vibration(state, clock);
    const double stuck_vib_force = stuck_vibration(state, clock);
    const double tip_vib_force = tip_vibration(tip_risk, clock);
    const double field_vib_force = field_vibration(state, clock);
    const double event_force = event_detector.tick();

    return spring_force + vib_force + idle_vib_force + stuck_vib_force + tip_vib_force +
           field_vib_force + event_force;
}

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
    const int velocity = pos - worker.last_pos;
    worker.last_pos = pos;
    const bool enabled = worker.state.enabled.load();
    const double force =
        enabled ? compute_force(worker.state, worker.clock, *worker.event_detector, pos, velocity)
                : 0.0;
    worker.update_ok =
        worker.wheel.update_level(worker.effect_id, glided_level(worker, force, enabled));
}

void ffb_loop(State& state, Wheel& wheel, Clock& clock, std::ostream& out,
              std::function<void(const std::string&)> notify) {
    FfbWorker worker{state, wheel, clock};
    worker.notify = std::move(notify);
    ffb_start(worker, out);
    for (;;)
        ffb_step(worker, out);
}

}  // namespace ffb

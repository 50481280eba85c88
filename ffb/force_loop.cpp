#include "ffb/force_loop.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "ffb/force_model.hpp"

namespace ffb {

bool ffb_start(FfbWorker& worker, std::ostream& out) {
    Wheel& wheel = worker.wheel;
    wheel.init();
    if (!find_wheel(wheel)) {
        out << "nenhum volante com force feedback encontrado" << std::endl;
        return false;
    }
    worker.effect_id = wheel.new_effect();
    wheel.set_gain(60);
    wheel.run_effect(worker.effect_id);
    worker.last_pos = 0;
    return true;
}

double compute_force(State& state, Clock& /*clock*/, int pos, int velocity) {
    double spring_force = 0.0;
    if (!in_center_band(pos)) {
        const double magnitude = spring_magnitude(pos, state.K.load(), state.MIN_FORCE.load());
        spring_force = pos > 0 ? magnitude : -magnitude;
    }
    spring_force += damping_force(velocity, state.K_VEL.load());
    const double sum = spring_force;
    // Telemetry and coefficients are not screened; a non-finite sum holds the wheel at rest.
    if (!std::isfinite(sum))
        return 0.0;
    return std::clamp(sum, -1.0, 1.0);
}

void ffb_tick(FfbWorker& worker) {
    const int pos = worker.wheel.read_axis();
    const int velocity = pos - worker.last_pos;
    worker.last_pos = pos;
    const double force = worker.state.enabled.load()
                             ? compute_force(worker.state, worker.clock, pos, velocity)
                             : 0.0;
    worker.wheel.update_level(worker.effect_id, level_from_force(force));
}

void ffb_loop(State& state, Wheel& wheel, Clock& clock, std::ostream& out) {
    FfbWorker worker{state, wheel, clock};
    if (!ffb_start(worker, out))
        return;
    for (;;) {
        ffb_tick(worker);
        clock.sleep(0.008);
    }
}

}  // namespace ffb

#include "ffb/startup_sweep.hpp"

#include "ffb/wheel_response.hpp"

namespace ffb {

DirectionForm direction_form_for(unsigned /*haptic_caps*/) {
    return CARTESIAN_FORM;
}

void ramp_to(WheelDevice& wheel, int effect_id, Clock& clock, DirectionType type,
             std::int32_t direction, int target_level, const WheelResponse& response) {
    for (int step = 1; step <= SELF_TEST_RAMP_STEPS; ++step) {
        const auto level = static_cast<std::int16_t>(static_cast<double>(target_level) * step /
                                                     SELF_TEST_RAMP_STEPS);
        wheel.update_direction(effect_id, type, direction, response_level(level, response));
        clock.sleep(SELF_TEST_RAMP_TIME / SELF_TEST_RAMP_STEPS);
    }
}

void startup_sweep(WheelDevice& wheel, int effect_id, unsigned haptic_caps, Clock& clock,
                   DirectionType effect_type, const WheelResponse& response) {
    const bool single_axis = effect_type == DirectionType::steering_axis;
    const DirectionForm form = single_axis ? STEERING_AXIS_FORM : direction_form_for(haptic_caps);
    // The second ramp turns the direction over and drops to its first level in one update. A
    // single axis has no direction to turn over, so there the side goes into the level's sign.
    for (const std::int32_t side : {form.left, form.right}) {
        ramp_to(wheel, effect_id, clock, form.type, single_axis ? 1 : side,
                single_axis ? side * SELF_TEST_LEVEL : SELF_TEST_LEVEL, response);
        clock.sleep(SELF_TEST_HOLD_S);
    }
    wheel.update_direction(effect_id, effect_type, 1, 0);
}

}  // namespace ffb

#include "ffb/min_force_measure.hpp"

#include <algorithm>
#include <cstdlib>

namespace ffb {

MinForceMeasure::MinForceMeasure(int max_force, double now)
    : limit_steps_(std::min(MEASURE_LIMIT, max_force) * MEASURE_STEPS_PER_PERCENT), started_(now) {}

std::int16_t MinForceMeasure::end(MeasureOutcome outcome) {
    outcome_ = outcome;
    return 0;
}

std::int16_t MinForceMeasure::step(int pos, double now) {
    if (over())
        return 0;
    // A clock set back counts as time gone by, never as more time to push.
    if (now - started_ >= MEASURE_MAX_TIME || now < started_)
        return end(MeasureOutcome::timed_out);
    if (pausing_) {
        // The wheel may still be rolling from the first side.
        if (now < pause_until_)
            return 0;
        pausing_ = false;
    }
    if (!from_) {
        from_ = pos;
        steps_ = 0;
    } else if (std::abs(pos - *from_) >= MEASURE_TURNED) {
        // The level sent at the last tick is the one that turned it.
        found_[side_] = steps_;
        if (side_ == 1)
            return end(MeasureOutcome::found);
        side_ = 1;
        from_.reset();
        pausing_ = true;
        pause_until_ = now + MEASURE_PAUSE_TIME;
        return 0;
    } else if (steps_ >= limit_steps_) {
        return end(MeasureOutcome::not_moved);
    } else {
        ++steps_;
    }
    const int magnitude = steps_ * 32767 / (100 * MEASURE_STEPS_PER_PERCENT);
    return static_cast<std::int16_t>(side_ == 0 ? magnitude : -magnitude);
}

int MinForceMeasure::min_force() const {
    const int steps = std::max(found_[0], found_[1]);
    return (steps + MEASURE_STEPS_PER_PERCENT - 1) / MEASURE_STEPS_PER_PERCENT;
}

}  // namespace ffb

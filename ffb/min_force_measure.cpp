#include "ffb/min_force_measure.hpp"

#include <algorithm>
#include <cmath>

namespace ffb {

MinForceMeasure::MinForceMeasure(int max_force, double now)
    : limit_(std::min(MEASURE_LIMIT, max_force)), started_(now) {}

std::int16_t MinForceMeasure::end(MeasureOutcome outcome) {
    outcome_ = outcome;
    return 0;
}

std::int16_t MinForceMeasure::push(double now) {
    sent_ = std::min(limit_, MEASURE_RISE * (now - side_started_));
    const auto magnitude = static_cast<std::int16_t>(sent_ / 100.0 * 32767.0);
    return side_ == 0 ? magnitude : static_cast<std::int16_t>(-magnitude);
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
        side_started_ = now;
        resting_level_ = sent_ = 0.0;
        last_moved_ = 0;
        return push(now);
    }
    // A positive level pushes toward negative positions.
    const int moved = side_ == 0 ? *from_ - pos : pos - *from_;
    // Turned against the push, or by something else before the push could turn it.
    if (moved < -MEASURE_JITTER || (moved > MEASURE_JITTER && sent_ < MEASURE_PUSH_FLOOR))
        return end(MeasureOutcome::held);
    if (moved <= 0 || moved < last_moved_) {
        // Not moving the way it is pushed, or turning back: whatever moved it was no breakaway.
        resting_level_ = sent_;
    } else if (moved >= MEASURE_MOVED) {
        found_[side_] = resting_level_;
        if (side_ == 1)
            return end(MeasureOutcome::found);
        side_ = 1;
        from_.reset();
        pausing_ = true;
        pause_until_ = now + MEASURE_PAUSE_TIME;
        return 0;
    }
    last_moved_ = std::max(moved, 0);
    if (sent_ >= limit_)
        return end(MeasureOutcome::not_moved);
    return push(now);
}

int MinForceMeasure::min_force() const {
    return static_cast<int>(std::lround(std::max(found_[0], found_[1])));
}

}  // namespace ffb

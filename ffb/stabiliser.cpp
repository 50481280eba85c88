#include "ffb/stabiliser.hpp"

#include <algorithm>
#include <cmath>

namespace ffb {

std::optional<double> Stabiliser::acceleration(int pos, double now) const {
    // The newest position at or before `t`.
    const auto at = [this](double t) -> std::optional<Sample> {
        for (std::size_t back = 1; back <= std::min(next_, history_.size()); ++back) {
            const Sample& s = history_[(next_ - back) % history_.size()];
            if (s.time <= t)
                return s;
        }
        return std::nullopt;
    };
    const std::optional<Sample> middle = at(now - STABILISER_WINDOW / 2);
    const std::optional<Sample> first =
        middle ? at(middle->time - STABILISER_WINDOW / 2) : std::nullopt;
    if (!first || !(middle->time > first->time) || !(now > middle->time))
        return std::nullopt;
    const double late = (pos - middle->pos) / (now - middle->time);
    const double early = (middle->pos - first->pos) / (middle->time - first->time);
    return (late - early) / ((now - first->time) / 2);
}

double Stabiliser::term(int pos, double now, double last_level) {
    if (next_ == 0 || !(now > history_[(next_ - 1) % history_.size()].time)) {
        // No time has passed since the last position (or none is known): nothing to judge by.
        if (next_ == 0)
            history_[next_++ % history_.size()] = {now, pos};
        return 0.0;
    }
    const Sample last = history_[(next_ - 1) % history_.size()];
    const double dt = now - last.time;
    const double speed = (pos - last.pos) / dt;
    const std::optional<double> accel = acceleration(pos, now);
    history_[next_++ % history_.size()] = {now, pos};

    // A positive level pushes toward negative positions: a rim running the way it is pushed
    // moves against the level's sign.
    const bool pushed_along = speed * last_level < 0.0;
    const bool speeding_up = pushed_along && accel && *accel * speed > 0.0 &&
                             std::abs(*accel) > STABILISER_ACCELERATION &&
                             std::abs(speed) > STABILISER_SLOW_SPEED;
    // Uneven ticks and a coarse axis make a tick of a free rim's run look otherwise now and
    // then: such a tick takes back its own time rather than the whole run.
    speeding_up_for_ = std::max(0.0, speeding_up_for_ + (speeding_up ? dt : -dt));
    if ((pushed_along && std::abs(speed) > STABILISER_SPEED) ||
        speeding_up_for_ >= STABILISER_SUSTAIN)
        engaged_ = true;
    const bool moving = std::abs(speed) > STABILISER_STILL_SPEED;
    if (engaged_) {
        still_for_ = moving ? 0.0 : still_for_ + dt;
        held_for_ = moving && !pushed_along && last_level != 0.0 ? held_for_ + dt : 0.0;
        engaged_ = still_for_ < STABILISER_HOLD && held_for_ < STABILISER_HELD;
    }
    if (!engaged_)
        still_for_ = held_for_ = 0.0;
    weight_ = engaged_ ? std::min(1.0, weight_ + dt / STABILISER_RISE)
                       : std::max(0.0, weight_ - dt / STABILISER_FALL);
    if (weight_ == 0.0)
        return 0.0;
    const double drive = std::min(1.0, std::abs(last_level) / 32767.0);
    // Running home from far out, it is held back less: what decides the overshoot is the speed
    // it has near the centre.
    const bool homeward = (speed < 0) == (pos > 0);
    const double reach =
        homeward ? std::min(1.0, STABILISER_REACH / std::max(1.0, std::abs(double(pos)))) : 1.0;
    // Against the rim's motion: a positive term pushes toward negative positions.
    return weight_ * reach * (STABILISER_DAMPING + STABILISER_FORCE_DAMPING * drive) * speed;
}

std::int16_t stabilised_level(std::int16_t level, double term, int max_force) {
    if (term == 0.0 || !std::isfinite(term))
        return level;
    const long limit = std::lround(std::clamp(max_force, 0, 100) / 100.0 * 32767.0);
    const long added = level + std::lround(std::clamp(term, -1.0, 1.0) * 32767.0);
    return static_cast<std::int16_t>(std::clamp(added, -limit, limit));
}

}  // namespace ffb

/*
 * Boils recent force ticks down to the figures of ForceHealth. One pass over the samples, oldest
 * first, sorts each by its age into the nested windows, and the percentile and ratios follow from
 * what that pass gathered. The cache reads the record and computes under its lock, then returns a
 * copy, so requests close together share one result.
 */
#include "monitor/force_health.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ffb {

ForceHealth force_health(std::span<const TickSample> samples, double now) {
    ForceHealth health;
    std::vector<double> intervals;
    intervals.reserve(samples.size());
    int enabled = 0;
    int clipped = 0;
    const TickSample* before_rate_window = nullptr;
    const TickSample* previous = nullptr;
    for (const TickSample& s : samples) {
        const double age = now - s.time;
        // Too old to count, yet the last such tick still starts the first interval and serves as
        // the baseline for the telemetry rate.
        if (age > HEALTH_CLIP_WINDOW) {
            previous = &s;
            before_rate_window = &s;
            continue;
        }
        // Intervals between consecutive ticks only: a gap in the sequence is not one interval.
        if (previous && previous->seq + 1 == s.seq)
            intervals.push_back(s.time - previous->time);
        previous = &s;
        if (s.enabled) {
            ++enabled;
            clipped += s.clipped ? 1 : 0;
        }
        // Overwritten by each later tick that is old enough, so it ends on the newest one at least
        // a second old.
        if (age >= HEALTH_RATE_WINDOW)
            before_rate_window = &s;
        else
            ++health.ticks_per_second;
        if (age < HEALTH_PEAK_HOLD) {
            if (std::isfinite(s.sum))
                health.peak_sum = std::max(health.peak_sum, std::fabs(s.sum));
            health.saturating = health.saturating || s.clipped;
        }
    }
    if (!intervals.empty()) {
        // The nearest-rank 99th percentile.
        const auto rank = static_cast<std::size_t>(std::ceil(0.99 * intervals.size())) - 1;
        // With 1250 intervals the rank is ceil(1237.5) - 1 = 1237, counted from zero; a single
        // interval gives 0. Only that element needs its sorted place, so a full sort is spared.
        std::nth_element(intervals.begin(), intervals.begin() + static_cast<std::ptrdiff_t>(rank),
                         intervals.end());
        health.interval_p99 = intervals[rank];
    }
    if (enabled > 0)
        health.clipped_share = static_cast<double>(clipped) / enabled;
    if (!samples.empty()) {
        const TickSample& last = samples.back();
        health.telemetry_stalled = last.telemetry_stalled;
        if (last.session_ticks > 0)
            health.clipped_share_session =
                static_cast<double>(last.session_clipped) / last.session_ticks;
        // Bodies counted between the last tick before the window and the newest tick.
        const TickSample& first = before_rate_window ? *before_rate_window : samples.front();
        // When ticks have stopped for a second the rate stays empty, and a lone sample, being both
        // first and last, never divides by zero.
        if (now - last.time < HEALTH_RATE_WINDOW && last.time > first.time)
            health.telemetry_per_second =
                static_cast<double>(last.telemetry_bodies - first.telemetry_bodies) /
                (last.time - first.time);
    }
    return health;
}

ForceHealth ForceHealthCache::at(const ForceRecord& record, double now) {
    std::lock_guard lock(mutex_);
    // Only the time decides whether the figures are reused, so one cache must serve one record.
    if (!taken_at_ || now - *taken_at_ >= HEALTH_REFRESH) {
        std::vector<TickSample> recent;
        recent.reserve(ForceRecord::RECORD_CAPACITY);
        record.read(0, now - HEALTH_CLIP_WINDOW, recent);
        health_ = force_health(recent, now);
        taken_at_ = now;
    }
    return health_;
}

}  // namespace ffb

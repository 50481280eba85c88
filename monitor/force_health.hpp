#pragma once

#include <mutex>
#include <optional>
#include <span>

#include "monitor/force_record.hpp"

namespace ffb {

// Windows over which the health figures are taken, in seconds.
inline constexpr double HEALTH_RATE_WINDOW = 1.0;
inline constexpr double HEALTH_CLIP_WINDOW = 10.0;
inline constexpr double HEALTH_PEAK_HOLD = 3.0;
// How old the figures that a request gets may be.
inline constexpr double HEALTH_REFRESH = 0.25;

// How the force loop is doing, from its record. A figure that the record cannot give yet (no
// tick, or no enabled tick, in its window) is empty.
struct ForceHealth {
    int ticks_per_second = 0;                     // ticks in the last second
    std::optional<double> interval_p99;           // seconds, over the last 10 s
    std::optional<double> telemetry_per_second;   // bodies over the last second
    std::optional<double> clipped_share;          // of the enabled ticks of the last 10 s
    std::optional<double> clipped_share_session;  // of the enabled ticks since the game connected
    double peak_sum = 0.0;                        // largest finite |sum| of the last 3 s
    bool saturating = false;                      // a tick clipped in the last 3 s
    bool telemetry_stalled = false;  // the newest tick's game had stopped sending values
};

// `samples` are the record's last ticks, oldest first, covering at least the last 10 s before
// `now` where the record holds them.
ForceHealth force_health(std::span<const TickSample> samples, double now);

// The figures of a record, taken anew at most every HEALTH_REFRESH seconds: each takes reading
// the last 10 s of ticks, which a page polling 20 times a second would otherwise cost every
// time. Shared by the dashboard's request threads.
class ForceHealthCache {
  public:
    ForceHealth at(const ForceRecord& record, double now);

  private:
    std::mutex mutex_;
    std::optional<double> taken_at_;
    ForceHealth health_;
};

}  // namespace ffb

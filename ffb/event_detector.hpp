#pragma once

#include <cstdint>
#include <vector>

#include "host/clock.hpp"
#include "settings/settings.hpp"
#include "state/state.hpp"

namespace ffb {

// One queued jolt: a cosine that starts at its full amplitude and fades linearly to zero.
struct Jolt {
    double start;      // the clock's monotonic seconds when it was queued
    double amplitude;  // already scaled by its intensity
    double freq;       // Hz
    double duration;   // seconds
};

struct JoltTriple {
    double amplitude;
    double freq;
    double duration;
};

inline constexpr JoltTriple JOLT_ENGINE_ON{0.55, 16.0, 0.35};
inline constexpr JoltTriple JOLT_ENGINE_OFF{0.4, 12.0, 0.3};
inline constexpr JoltTriple JOLT_GEAR_SHIFT{0.22, 35.0, 0.12};
inline constexpr JoltTriple JOLT_IMPLEMENT_ATTACH{0.4, 18.0, 0.25};
inline constexpr JoltTriple JOLT_IMPLEMENT_DETACH{0.3, 20.0, 0.2};
inline constexpr JoltTriple JOLT_HARD_BRAKE{0.5, 9.0, 0.3};

// Acceleration in units of `speed` per second, positive when speeding up.
inline constexpr double ACCEL_DEADZONE = 1.0;
inline constexpr double ACCEL_SCALE = 0.02;
inline constexpr double MAX_ACCEL_BIAS = 0.25;
inline constexpr double HARD_BRAKE_THRESHOLD = -8.0;
inline constexpr double ENGINE_BRAKE_MIN_DECEL = -1.5;
inline constexpr double ENGINE_BRAKE_MAX_DECEL = -8.0;
inline constexpr double ENGINE_BRAKE_RPM_MIN = 400.0;
inline constexpr double ENGINE_BRAKE_VIB_FREQ = 6.0;
inline constexpr double ENGINE_BRAKE_VIB_AMPLITUDE = 0.05;

// Turns changes in the telemetry from one enabled force tick to the next into jolts, plus an
// acceleration bias and an engine-brake vibration. Belongs to the force-feedback worker alone.
// Values that a telemetry reset or the first body of a connection wrote (the connection epoch
// moved, or a group was being written) are taken as new references, never compared.
class EventDetector {
  public:
    // Takes the first snapshot of `state` and the time.
    EventDetector(const State& state, Clock& clock);

    // Once per enabled force tick: the event term, not clamped, scaled by the intensities of
    // the settings in force.
    double tick(const Settings& settings);

    // The next tick takes its references anew, comparing nothing: another set of settings
    // took force, which is a new start as a connection is.
    void begin_again() { seen_epoch_ |= 1; }

    // Queues a jolt starting now, scaled by an intensity percentage; 0 or less queues nothing.
    void add_jolt(const JoltTriple& jolt, int intensity_pct);
    // Sum of the live jolts at `now`, monotonic seconds; drops the finished ones.
    double compute_jolt_force(double now);

    const std::vector<Jolt>& active_jolts() const { return _active_jolts; }

    // What the previous tick saw.
    bool prev_engine_started;
    std::int64_t prev_gear;
    std::int64_t prev_implement_count;
    double prev_speed;
    double prev_time;  // monotonic seconds

  private:
    // The keys compared from tick to tick.
    struct Compared {
        bool engine_started;
        std::int64_t gear;
        std::int64_t implement_count;
        double speed;
    };
    // Reads the compared keys and says whether they are all of one connection epoch, the one
    // the references came from.
    bool read_compared(Compared& compared);
    void take_references(const Compared& compared);

    double acceleration_bias(const Settings& settings, double accel) const;
    double engine_brake_vibration(const Settings& settings, double accel, double wall) const;

    const State& state_;
    Clock& clock_;
    std::uint64_t seen_epoch_ = 0;  // odd: the references may be half of a group write
    std::vector<Jolt> _active_jolts;
};

}  // namespace ffb

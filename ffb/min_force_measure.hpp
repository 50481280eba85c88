#pragma once

#include <cstdint>
#include <optional>

namespace ffb {

// The measurement of a wheel's own minimum force: the level rises from 0 at MEASURE_RISE until
// the wheel starts to move the way it is pushed, first one way, then, from where it stands after
// a pause, the other. The level found is the last one under which the wheel had not yet moved,
// taken once its movement has gone on to MEASURE_MOVED raw units without turning back: a wheel
// that has only just broken away moves slowly, so waiting until it has turned far would take a
// level well above the one that moved it. A wheel that moves against the push, or moves before
// the push has risen to MEASURE_PUSH_FLOOR, is in a player's hands.
inline constexpr double MEASURE_RISE = 6.25;       // percent of full scale a second
inline constexpr int MEASURE_MOVED = 8;            // raw units the way it was pushed
inline constexpr int MEASURE_JITTER = 8;           // raw units either way that are no movement
inline constexpr double MEASURE_PUSH_FLOOR = 0.2;  // percent, below any wheel's own friction
inline constexpr int MEASURE_LIMIT = 40;           // percent; a side still unmoved fails
inline constexpr double MEASURE_MAX_TIME = 15.0;   // seconds for the whole measurement
inline constexpr double MEASURE_PAUSE_TIME = 0.3;  // seconds at level 0 between the sides

enum class MeasureOutcome { running, found, not_moved, timed_out, held };

// Fed the position at each tick, it gives the level to send in that tick. Pure: time comes from
// the caller. Owned by the force-feedback worker.
class MinForceMeasure {
  public:
    // `max_force`: the wheel's force limit in percent, which the level never exceeds either.
    MinForceMeasure(int max_force, double now);

    // The level for this tick, from the position this tick read; 0 once over.
    std::int16_t step(int pos, double now);

    MeasureOutcome outcome() const { return outcome_; }
    bool over() const { return outcome_ != MeasureOutcome::running; }
    // Once found: the larger side's level, to the nearest whole percent.
    int min_force() const;

  private:
    std::int16_t end(MeasureOutcome outcome);
    std::int16_t push(double now);  // this side's level at `now`, remembered as sent

    double limit_;  // percent
    double started_;
    double pause_until_ = 0.0;
    int side_ = 0;  // 0 pushes toward positive levels, 1 toward negative ones
    bool pausing_ = false;
    std::optional<int> from_{};  // where the wheel stood when this side began
    double side_started_ = 0.0;
    double sent_ = 0.0;           // percent, the level sent at the last tick
    double resting_level_ = 0.0;  // percent, sent at the last tick that found the wheel unmoved
    int last_moved_ = 0;          // raw units the way it is pushed, at the last tick
    double found_[2] = {0.0, 0.0};
    MeasureOutcome outcome_ = MeasureOutcome::running;
};

}  // namespace ffb

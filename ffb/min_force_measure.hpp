#pragma once

#include <cstdint>
#include <optional>

namespace ffb {

// The measurement of a wheel's own minimum force: the level rises from 0 by one step a tick
// until the wheel has turned MEASURE_TURNED raw units (1 % of its travel) from where it stood,
// first pushed one way, then, from where it stands after a pause, the other.
inline constexpr int MEASURE_STEPS_PER_PERCENT = 10;  // 0.1 % of full scale a tick
inline constexpr int MEASURE_TURNED = 656;
inline constexpr int MEASURE_LIMIT = 40;           // percent; a side still unmoved fails
inline constexpr double MEASURE_MAX_TIME = 15.0;   // seconds for the whole measurement
inline constexpr double MEASURE_PAUSE_TIME = 0.3;  // seconds at level 0 between the sides

enum class MeasureOutcome { running, found, not_moved, timed_out };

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
    // Once found: the larger side's level, rounded up to a whole percent.
    int min_force() const;

  private:
    std::int16_t end(MeasureOutcome outcome);

    int limit_steps_;
    double started_;
    double pause_until_ = 0.0;
    int side_ = 0;  // 0 pushes toward positive levels, 1 toward negative ones
    bool pausing_ = false;
    std::optional<int> from_{};  // where the wheel stood when this side began
    int steps_ = 0;              // this side's level, in steps
    int found_[2] = {0, 0};
    MeasureOutcome outcome_ = MeasureOutcome::running;
};

}  // namespace ffb

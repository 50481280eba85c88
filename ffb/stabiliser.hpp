#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace ffb {

// A rim that nobody holds is driven by the centring spring alone: it runs back to the centre
// faster than a player turns a wheel, overshoots, and on a light direct-drive rim the tick's
// delay feeds a swing that never ends. The stabiliser recognises that run and damps the rim
// until it has come to rest:
// - it engages when the rim moves the way the force pushes it faster than STABILISER_SPEED, or
//   keeps speeding up that way (by more than STABILISER_ACCELERATION, above
//   STABILISER_SLOW_SPEED) for STABILISER_SUSTAIN, as no steady turn of a player's does;
// - it lets go once the rim has been still for STABILISER_HOLD, or has moved against the force
//   for STABILISER_HELD, longer than a free rim pushed back could;
// - its weight rises and falls over STABILISER_RISE and STABILISER_FALL, so it never jolts,
//   and its damping grows with the force that drives the rim, and runs in full only within
//   STABILISER_REACH of the centre on the way home, so that a light spring is not slowed to a
//   crawl and a heavy one is held back.
// Speeds are in raw axis units a second (65536 over the rotation: about 73 a degree on a
// 900-degree wheel), so the stabiliser keeps time at any tick rate.

inline constexpr double STABILISER_SPEED = 7300.0;         // about 100 degrees a second
inline constexpr double STABILISER_SLOW_SPEED = 1500.0;    // about 20 degrees a second
inline constexpr double STABILISER_ACCELERATION = 6000.0;  // units a second per second
inline constexpr double STABILISER_SUSTAIN = 0.08;  // seconds, longer than a step in speed shows
inline constexpr double STABILISER_WINDOW = 0.048;  // seconds of positions it judges by
inline constexpr double STABILISER_STILL_SPEED = 150.0;  // about 2 degrees a second
inline constexpr double STABILISER_HOLD = 0.5;           // seconds
inline constexpr double STABILISER_HELD = 0.3;           // seconds
inline constexpr double STABILISER_RISE = 0.024;         // seconds from no weight to full
inline constexpr double STABILISER_FALL = 0.4;
// Raw axis units from the centre (about 27 degrees); farther out, a rim running home is damped
// less, in proportion to its distance.
inline constexpr double STABILISER_REACH = 2000.0;  // seconds from full weight to none
// Force per unit a second at full weight: a floor, and a share that grows with the force the
// wheel was last sent (at full scale, 0.45 of full scale per radian a second).
inline constexpr double STABILISER_DAMPING = 0.03 / 4172.0;
inline constexpr double STABILISER_FORCE_DAMPING = 0.45 / 4172.0;

// Owned by the force-feedback worker: one for the wheel in use, fed every tick, enabled or not.
class Stabiliser {
  public:
    // The term to add for the position read at `now` (seconds), given the level the wheel was
    // last sent before this term (a positive one pushes toward negative positions). 0 while
    // the weight is 0 and while the rim is still.
    double term(int pos, double now, double last_level);

    double weight() const { return weight_; }
    bool engaged() const { return engaged_; }

  private:
    struct Sample {
        double time = 0.0;
        int pos = 0;
    };
    // The rim's acceleration over the last STABILISER_WINDOW, when the ticks span it.
    std::optional<double> acceleration(int pos, double now) const;

    std::array<Sample, 64> history_{};  // the last positions, the newest at next_ - 1
    std::size_t next_ = 0;
    double speeding_up_for_ = 0.0;
    bool engaged_ = false;
    double still_for_ = 0.0;
    double held_for_ = 0.0;
    double weight_ = 0.0;
};

// The level shaped for the wheel with the stabiliser's term added, within the wheel's own force
// limit (percent); exactly `level` while the term is 0.
std::int16_t stabilised_level(std::int16_t level, double term, int max_force);

}  // namespace ffb

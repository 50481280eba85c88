#pragma once

#include <cstdint>

#include "host/clock.hpp"

namespace ffb {

// After the game connects or goes away, and after the master switch turns on, the level moves
// toward the computed one by at most this share of full scale per tick (2 full scales a
// second), so that the wheel never snaps in the player's hands...
inline constexpr double GLIDE_STEP = 0.016;
// ...and for no longer than this, in seconds; then the computed level goes through whole.
inline constexpr double GLIDE_MAX_SECONDS = 2.0;

// The glide's step in whole levels: a level written is truncated, so a step of forces could
// come out one level more than the share.
inline constexpr int GLIDE_LEVEL_STEP = static_cast<int>(GLIDE_STEP * 32767);

// Stands between the computed level and the wheel. Owned by the force-feedback worker.
class Glide {
  public:
    // `epoch` is the connection epoch when the ticks begin: no glide for what came before.
    explicit Glide(std::uint64_t epoch) : epoch_(epoch) {}

    // The level to send this tick, from the computed one (0 while the master switch is off),
    // the switch and the connection epoch read after the force was computed. The clock's
    // monotonic reading is taken only around a glide.
    std::int16_t level(std::int16_t computed, bool enabled, std::uint64_t epoch, Clock& clock);

    // The next level glides as after a connection: another set of settings took force.
    void begin_again() { restart_ = true; }
    // ...from `sent`, the level the wheel was last given by another hand.
    void begin_again(std::int16_t sent) {
        restart_ = true;
        sent_ = sent;
    }

    bool active() const { return active_; }

  private:
    std::uint64_t epoch_;
    bool enabled_ = true;
    bool active_ = false;
    bool restart_ = false;
    double since_ = 0.0;  // monotonic seconds
    std::int16_t sent_ = 0;
};

}  // namespace ffb

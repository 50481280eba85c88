#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ffb {

// The terms of one enabled tick, each as it enters the sum.
struct ForceTerms {
    double spring = 0.0;
    double damper = 0.0;
    double rpm_vib = 0.0;
    double idle_vib = 0.0;
    double stuck_vib = 0.0;
    double tip_vib = 0.0;
    double field_vib = 0.0;
    double event = 0.0;
    // The damping of a rim that runs free, 0 in a player's hands: added to the level after the
    // wheel's response, so it is no part of the sum.
    double stabiliser = 0.0;

    // Added from left to right in the tick's order: spring and damper first, then the
    // vibrations, then the event term.
    double sum() const {
        return spring + damper + rpm_vib + idle_vib + stuck_vib + tip_vib + field_vib + event;
    }
    bool operator==(const ForceTerms&) const = default;
};

// One force tick as the wheel felt it. Terms are 0 on a tick with the master switch off.
struct TickSample {
    std::uint64_t seq = 0;  // 1 for the first tick recorded, then one more per tick
    double time = 0.0;      // the clock's monotonic seconds
    std::int32_t pos = 0;
    std::int32_t velocity = 0;
    double sum = 0.0;  // every term added, before the clamp
    std::int16_t level = 0;
    bool enabled = false;
    bool clipped = false;
    bool game_connected = false;
    bool telemetry_stalled = false;  // the connected game's values stopped arriving
    ForceTerms terms{};
    // Running counts kept by the record, so that readers need no history of their own.
    std::uint64_t telemetry_bodies = 0;  // bodies applied since start, read at this tick
    std::uint32_t session_ticks = 0;     // enabled ticks since the game last connected
    std::uint32_t session_clipped = 0;   // of which clipped
};

// At or beyond this the clamp hides how far over the sum went.
inline constexpr double CLIP_THRESHOLD = 0.99;

// Whether a tick clipped: enabled, and the unclamped sum at or beyond CLIP_THRESHOLD either
// way. A NaN sum, which the wheel receives as 0, is not a clip.
bool tick_clipped(double sum, bool enabled);

// The last RECORD_CAPACITY ticks, written by the force-feedback worker alone and read from any
// thread. The writer never waits and never allocates: each slot carries its own sequence
// (a seqlock), so a reader that meets a slot being overwritten drops that sample rather than
// return it torn. Every word is an atomic, so no access is a data race.
class ForceRecord {
  public:
    // A power of two, above 16 s of ticks at 125 a second.
    static constexpr std::size_t RECORD_CAPACITY = 2048;

    ForceRecord();

    // Writer only. Numbers the sample and fills its running counts from the previous ones.
    void push(TickSample sample);

    // Sequence of the newest sample; 0 before the first.
    std::uint64_t latest() const { return latest_.load(std::memory_order_acquire); }

    // Appends to `out`, oldest first, the samples still held whose sequence is above `after`
    // and whose time is at or above `not_before`. Never blocks the writer.
    void read(std::uint64_t after, double not_before, std::vector<TickSample>& out) const;

  private:
    static constexpr std::size_t WORDS = 15;
    struct Slot {
        std::atomic<std::uint64_t> version{0};  // 2 × seq when whole, odd while written
        std::array<std::atomic<std::uint64_t>, WORDS> words{};
    };

    bool read_slot(std::uint64_t seq, TickSample& sample) const;

    std::unique_ptr<Slot[]> slots_;
    std::atomic<std::uint64_t> latest_{0};
    // The writer's own running counts.
    bool was_connected_ = false;
    std::uint32_t session_ticks_ = 0;
    std::uint32_t session_clipped_ = 0;
};

}  // namespace ffb

#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "host/clock.hpp"
#include "monitor/force_health.hpp"
#include "monitor/force_record.hpp"
#include "monitor/journal.hpp"

namespace ffb {

// What the program records about itself for the dashboard's force view and the log: every tick,
// the telemetry bodies received and a journal of notable events. Shared by every thread, made
// once at start and always there; code under test whose records are not the point gets one that
// keeps nothing.
class Monitor {
  public:
    enum class Keeping { everything, nothing };

    explicit Monitor(Clock& clock, Keeping keeping = Keeping::everything)
        : clock_(clock), keeps_(keeping == Keeping::everything), journal_(clock) {}
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // The force-feedback worker's one tick, with the bodies counted so far. Never blocks and
    // never allocates.
    void record_tick(TickSample sample) {
        if (!keeps_)
            return;
        sample.telemetry_bodies = telemetry_bodies_.load(std::memory_order_relaxed);
        forces_.push(sample);
    }
    // The telemetry worker's bodies, as they are applied.
    void count_bodies(std::uint64_t count) {
        telemetry_bodies_.fetch_add(count, std::memory_order_relaxed);
    }
    // One notable event, from any thread.
    void note(std::string_view text) {
        if (keeps_)
            journal_.add(text);
    }

    std::uint64_t telemetry_bodies() const {
        return telemetry_bodies_.load(std::memory_order_relaxed);
    }
    const ForceRecord& forces() const { return forces_; }
    // The health figures at `now`, monotonic seconds, taken anew at most every HEALTH_REFRESH
    // seconds.
    ForceHealth health(double now) { return health_.at(forces_, now); }
    Journal& journal() { return journal_; }
    Clock& clock() const { return clock_; }

  private:
    Clock& clock_;
    const bool keeps_;
    ForceRecord forces_;
    ForceHealthCache health_;
    std::atomic<std::uint64_t> telemetry_bodies_{0};
    Journal journal_;
};

}  // namespace ffb

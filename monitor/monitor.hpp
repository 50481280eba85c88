#pragma once

#include <atomic>
#include <cstdint>

#include "host/clock.hpp"
#include "monitor/force_health.hpp"
#include "monitor/force_record.hpp"
#include "monitor/journal.hpp"

namespace ffb {

// What the program records about itself for the dashboard's force view: every tick, the
// telemetry bodies received and a journal of notable events. Shared by every thread; made
// once at start.
struct Monitor {
    explicit Monitor(Clock& clock_) : clock(clock_), journal(clock_) {}
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    Clock& clock;
    ForceRecord forces;
    ForceHealthCache health;
    std::atomic<std::uint64_t> telemetry_bodies{0};  // counted by the telemetry worker
    Journal journal;
};

}  // namespace ffb

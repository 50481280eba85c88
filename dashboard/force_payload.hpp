#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "monitor/monitor.hpp"
#include "settings/settings.hpp"
#include "state/program_status.hpp"

namespace ffb {

// The columns of each sample of GET /forces, in order: one array per tick rather than an
// object, so that 10 s of ticks stay small.
inline constexpr std::array<std::string_view, 17> FORCE_FIELDS{
    "seq",       "time",    "pos",       "velocity", "sum",       "level",
    "enabled",   "clipped", "spring",    "damper",   "rpm_vib",   "idle_vib",
    "stuck_vib", "tip_vib", "field_vib", "event",    "stabiliser"};

// The `since` of a force-route target: 0 without a query, N for exactly "?since=N" with N in
// decimal digits; empty for any other query, which is refused.
std::optional<std::uint64_t> forces_since(std::string_view target);

// GET /forces: the samples after `since` (every one held when `since` is 0, older than the
// record or beyond its newest), the newest sequence, the health figures at `now`
// (at most HEALTH_REFRESH old) and the
// wheel's state as GET /wheels gives it.
Json forces_payload(const ProgramStatus& status, const Settings& settings, Monitor& monitor,
                    std::uint64_t since, double now);

// GET /journal: the journal's events, oldest first.
Json journal_payload(const Journal& journal);

}  // namespace ffb

#include "dashboard/force_payload.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "dashboard/payloads.hpp"
#include "monitor/force_health.hpp"
#include "settings/wheel_settings.hpp"

namespace ffb {

namespace {

constexpr std::string_view FORCES_PATH = "/forces";
constexpr std::string_view SINCE_QUERY = "?since=";

// Four decimals are a ten-thousandth of full scale, far below what a wheel can show; the
// shorter numbers keep a full record under half the size.
Json rounded(double value) {
    if (!std::isfinite(value))
        return Json(value);  // written as null
    return Json(std::round(value * 1e4) / 1e4);
}

Json optional_real(const std::optional<double>& value) {
    return value ? rounded(*value) : Json(nullptr);
}

Json sample_row(const TickSample& s) {
    return Json::array(
        {s.seq, rounded(s.time), s.pos, s.velocity, rounded(s.sum), s.level, s.enabled, s.clipped,
         rounded(s.terms.spring), rounded(s.terms.damper), rounded(s.terms.rpm_vib),
         rounded(s.terms.idle_vib), rounded(s.terms.stuck_vib), rounded(s.terms.tip_vib),
         rounded(s.terms.field_vib), rounded(s.terms.event), rounded(s.terms.stabiliser)});
}

}  // namespace

std::optional<std::uint64_t> forces_since(std::string_view target) {
    if (target == FORCES_PATH)
        return 0;
    std::string_view query = target.substr(FORCES_PATH.size());
    if (!query.starts_with(SINCE_QUERY))
        return std::nullopt;
    const std::string_view digits = query.substr(SINCE_QUERY.size());
    std::uint64_t since = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), since);
    // Digits only (from_chars takes no sign or space for an unsigned number), nothing after,
    // and within range.
    if (error != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    return since;
}

Json forces_payload(const ProgramStatus& status, const Settings& settings, Monitor& monitor,
                    std::uint64_t since, double now) {
    std::uint64_t latest = monitor.forces().latest();
    if (since > latest)
        since = 0;  // a sequence we never gave: the page met an earlier run of the program
    // Usually the few ticks since the page's last request; everything held when it starts or
    // catches up.
    std::vector<TickSample> rows;
    monitor.forces().read(since, -std::numeric_limits<double>::infinity(), rows);
    Json samples = Json::array();
    for (const TickSample& s : rows)
        samples.push_back(sample_row(s));
    if (!rows.empty())
        latest = rows.back().seq;

    const ForceHealth health = monitor.health(now);
    Json health_json = Json::object();
    health_json["ticks_per_second"] = health.ticks_per_second;
    health_json["interval_p99_ms"] = optional_real(
        health.interval_p99 ? std::optional(*health.interval_p99 * 1000.0) : std::nullopt);
    health_json["telemetry_per_second"] = optional_real(health.telemetry_per_second);
    health_json["clipped_share"] = optional_real(health.clipped_share);
    health_json["clipped_share_session"] = optional_real(health.clipped_share_session);
    health_json["peak_sum"] = rounded(health.peak_sum);
    health_json["saturating"] = health.saturating;
    health_json["telemetry_stalled"] = health.telemetry_stalled;
    // The rate the loop is set to run at, to judge ticks_per_second by; without a wheel the loop
    // only waits, and its rate says nothing.
    const WheelReport report = status.wheel_state.load();
    health_json["tick_rate"] =
        report.status == WheelStatus::in_use
            ? Json(tick_rate_of(settings.wheel_settings, report.current.guid))
            : Json(nullptr);

    Json fields = Json::array();
    for (const std::string_view field : FORCE_FIELDS)
        fields.push_back(field);

    Json payload = Json::object();
    payload["latest"] = latest;
    payload["fields"] = std::move(fields);
    payload["samples"] = std::move(samples);
    payload["health"] = std::move(health_json);
    payload["wheel"] = get_wheels_payload(status, settings);
    return payload;
}

Json journal_payload(const Journal& journal) {
    Json events = Json::array();
    for (const JournalEvent& event : journal.events())
        events.push_back(Json::object({{"time", rounded(event.time)}, {"text", event.text}}));
    return Json::object({{"events", std::move(events)}});
}

}  // namespace ffb

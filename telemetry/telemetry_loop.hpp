#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "host/clock.hpp"
#include "monitor/monitor.hpp"
#include "settings/settings_store.hpp"
#include "state/state.hpp"
#include "telemetry/live_writer.hpp"
#include "telemetry/telemetry_endpoint.hpp"
#include "telemetry/telemetry_intake.hpp"
#include "telemetry/telemetry_recorder.hpp"

namespace ffb {

// Most bytes taken by one read.
inline constexpr std::size_t TELEMETRY_READ_SIZE = 65536;
// Pause after a failure before the endpoint is created again.
inline constexpr double TELEMETRY_RETRY_SECONDS = 1.0;

// One entry of TELEMETRY_RESET_VALUES: a live key and what a disconnection puts back into it.
struct TelemetryResetValue {
    std::string_view key;
    const LiveKey* live = nullptr;

    void reset(State& state) const;
};

// The live keys that a disconnection puts back, in the registry's order (state/state.hpp).
// rpm_max is not among them: the last maximum received stays.
inline constexpr auto TELEMETRY_RESET_VALUES = [] {
    constexpr auto resets = [](const LiveKey& key) { return key.resets(); };
    return select_entries<count_selected(LIVE_KEYS, resets)>(
        LIVE_KEYS, resets, [](const LiveKey& key) {
            return TelemetryResetValue{key.name, &key};
        });
}();

// Puts every telemetry key back to its reset value, then clears the stuck timer, then marks
// the game disconnected, as one group of the connection epoch.
void reset_telemetry(State& state);

// What the telemetry worker feeds: the live record, the settings (which follow the vehicle
// driven) and the monitor (bodies counted; the connection, the vehicle and dropped messages told
// to its journal). With `live`, the record is shared with the playback of recordings, one writer
// at a time; with `recorder`, the game's reads can be recorded.
struct TelemetrySink {
    State& state;
    SettingsStore& settings;
    Monitor& monitor;
    LiveWriter* live = nullptr;
    TelemetryRecorder* recorder = nullptr;
};

// What one connection does to the live record, whether its bytes come from the game or from a
// recording played back: the connection shown, each read applied (the settings follow the
// vehicle it names, the monitor counts and tells), and at the end the reset of a disconnection.
class TelemetryConnection {
  public:
    // Marks the game connected at `now` (monotonic seconds, as every time here) and tells the
    // journal `opened`.
    TelemetryConnection(const TelemetrySink& sink, std::string_view opened, double now);
    TelemetryConnection(const TelemetryConnection&) = delete;
    TelemetryConnection& operator=(const TelemetryConnection&) = delete;

    // One read, received at `now`: after a stall, its first body is a new start.
    void receive(std::string_view bytes, double now);
    // Resets the telemetry as a disconnection does and tells the journal `closed`.
    void close(std::string_view closed);

    // The text that puts a new reader of this connection where it stands (TelemetryIntake).
    std::string resume_text() const { return intake_.resume_text(); }

  private:
    const TelemetrySink sink_;  // a copy: it holds only references
    TelemetryIntake intake_;
    std::string vehicle_told_;
};

// One connection attempt: create, wait for the exporter, apply what it sends (after each read,
// the settings follow the vehicle it names, and the time of a read that brought values is kept;
// the first body after a stall is a new start) until the connection ends or a call fails, then
// reset (the general settings take force again), close and pause. The header names and the
// buffer live only as long as the attempt.
void telemetry_attempt(const TelemetrySink& sink, TelemetryEndpoint& endpoint, Clock& clock);

// The telemetry worker: attempts without end.
[[noreturn]] void telemetry_loop(const TelemetrySink& sink, TelemetryEndpoint& endpoint,
                                 Clock& clock);

}  // namespace ffb

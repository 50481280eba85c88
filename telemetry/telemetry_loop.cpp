#include "telemetry/telemetry_loop.hpp"

#include <memory>
#include <optional>

#include "state/profiles.hpp"
#include "telemetry/telemetry_message.hpp"
#include "telemetry/telemetry_stream.hpp"

namespace ffb {

void TelemetryResetValue::reset(State& state) const {
    store_live_constant(state, *live, *live->reset);
}

void reset_telemetry(State& state) {
    {
        // The vehicle did not stop, the game went away: not a driving event.
        const NewConnectionValues group(state.connection_epoch);
        for (const TelemetryResetValue& entry : TELEMETRY_RESET_VALUES)
            entry.reset(state);
        state.stuck_since.store(std::nullopt);
        state.game_connected.store(false);
    }
    // No vehicle: the general settings, if a vehicle's profile was in force.
    follow_vehicle(state);
}

void telemetry_attempt(State& state, TelemetryEndpoint& endpoint, Clock& clock) {
    if (endpoint.create() && endpoint.wait_for_client()) {
        state.game_connected.store(true);
        TelemetryStream stream;
        HeaderFields header_fields;
        bool body_written = false;
        const auto bytes = std::make_unique<char[]>(TELEMETRY_READ_SIZE);
        while (const auto count = endpoint.read(bytes.get(), TELEMETRY_READ_SIZE)) {
            for (const std::string& message : stream.receive({bytes.get(), *count})) {
                // The first body brings a vehicle already running, in gear, with its
                // implements: a new start, not a change of the one before.
                std::optional<NewConnectionValues> first_body;
                if (!body_written && header_fields && message.starts_with(BODY_MARKER)) {
                    body_written = true;
                    first_body.emplace(state.connection_epoch);
                }
                header_fields = apply_telemetry_message(state, message, std::move(header_fields));
            }
            // The settings of the vehicle now driven, once the read's messages are in.
            follow_vehicle(state);
        }
    }
    reset_telemetry(state);
    endpoint.close();
    clock.sleep(TELEMETRY_RETRY_SECONDS);
}

void telemetry_loop(State& state, TelemetryEndpoint& endpoint, Clock& clock) {
    for (;;)
        telemetry_attempt(state, endpoint, clock);
}

}  // namespace ffb

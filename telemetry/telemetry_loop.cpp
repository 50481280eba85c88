#include "telemetry/telemetry_loop.hpp"

#include <memory>

#include "telemetry/telemetry_message.hpp"
#include "telemetry/telemetry_stream.hpp"

namespace ffb {

void TelemetryResetValue::reset(State& state) const {
    store_live_constant(state, *live, *live->reset);
}

void reset_telemetry(State& state) {
    for (const TelemetryResetValue& entry : TELEMETRY_RESET_VALUES)
        entry.reset(state);
    state.stuck_since.store(std::nullopt);
    state.game_connected.store(false);
}

void telemetry_attempt(State& state, TelemetryEndpoint& endpoint, Clock& clock) {
    if (endpoint.create() && endpoint.wait_for_client()) {
        state.game_connected.store(true);
        TelemetryStream stream;
        HeaderFields header_fields;
        const auto bytes = std::make_unique<char[]>(TELEMETRY_READ_SIZE);
        while (const auto count = endpoint.read(bytes.get(), TELEMETRY_READ_SIZE)) {
            for (const std::string& message : stream.receive({bytes.get(), *count}))
                header_fields = apply_telemetry_message(state, message, std::move(header_fields));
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

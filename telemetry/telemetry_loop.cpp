#include "telemetry/telemetry_loop.hpp"

#include <memory>
#include <optional>

#include "telemetry/telemetry_message.hpp"
#include "telemetry/telemetry_stream.hpp"

namespace ffb {

void TelemetryResetValue::reset(State& state) const {
    store_live_constant(state, *live, *live->reset);
}

namespace {

// After each read: the bodies it completed, a message dropped at the buffer's bound, and the
// vehicle when the game names a new one.
void tell_monitor(const State& state, Monitor& monitor, std::uint64_t bodies, bool dropped,
                  std::string& vehicle_told) {
    if (dropped)
        monitor.note("Mensagem de telemetria descartada: passou de 1 MiB");
    if (bodies == 0)
        return;
    monitor.count_bodies(bodies);
    std::string vehicle = state.vehicle_name.load();
    if (!vehicle.empty() && vehicle != vehicle_told) {
        monitor.note("Veiculo: " + vehicle);
        vehicle_told = std::move(vehicle);
    }
}

}  // namespace

void reset_telemetry(State& state) {
    // The vehicle did not stop, the game went away: not a driving event.
    const NewConnectionValues group(state.connection_epoch);
    for (const TelemetryResetValue& entry : TELEMETRY_RESET_VALUES)
        entry.reset(state);
    state.stuck_since.store(std::nullopt);
    state.game_connected.store(false);
}

void telemetry_attempt(const TelemetrySink& sink, TelemetryEndpoint& endpoint, Clock& clock) {
    State& state = sink.state;
    const bool connected = endpoint.create() && endpoint.wait_for_client();
    if (connected) {
        state.game_connected.store(true);
        sink.monitor.note("Jogo conectado");
        TelemetryStream stream;
        HeaderFields header_fields;
        std::string vehicle_told;
        bool body_written = false;
        const auto bytes = std::make_unique<char[]>(TELEMETRY_READ_SIZE);
        while (const auto count = endpoint.read(bytes.get(), TELEMETRY_READ_SIZE)) {
            const std::size_t dropped = stream.dropped();
            std::uint64_t bodies = 0;
            for (const std::string& message : stream.receive({bytes.get(), *count})) {
                const bool body = message.starts_with(BODY_MARKER);
                bodies += body ? 1 : 0;
                // The first body brings a vehicle already running, in gear, with its
                // implements: a new start, not a change of the one before.
                std::optional<NewConnectionValues> first_body;
                if (!body_written && header_fields && body) {
                    body_written = true;
                    first_body.emplace(state.connection_epoch);
                }
                header_fields = apply_telemetry_message(state, message, std::move(header_fields));
            }
            // The settings of the vehicle now driven, once the read's messages are in.
            sink.settings.follow_vehicle(state.vehicle_name.load());
            tell_monitor(state, sink.monitor, bodies, stream.dropped() > dropped, vehicle_told);
        }
    }
    reset_telemetry(state);
    // No vehicle: the general settings, if a vehicle's profile was in force.
    sink.settings.follow_vehicle(state.vehicle_name.load());
    if (connected)
        sink.monitor.note("Jogo desconectado");
    endpoint.close();
    clock.sleep(TELEMETRY_RETRY_SECONDS);
}

void telemetry_loop(const TelemetrySink& sink, TelemetryEndpoint& endpoint, Clock& clock) {
    for (;;)
        telemetry_attempt(sink, endpoint, clock);
}

}  // namespace ffb

#include "telemetry/telemetry_loop.hpp"

#include <memory>
#include <string>

#include "telemetry/telemetry_intake.hpp"

namespace ffb {

void TelemetryResetValue::reset(State& state) const {
    store_live_constant(state, *live, *live->reset);
}

namespace {

// After each read: the bodies it completed, a message dropped at the buffer's bound, and the
// vehicle when the game names a new one.
void tell_monitor(const State& state, Monitor& monitor, const IntakeRead& read,
                  std::string& vehicle_told) {
    if (read.dropped)
        monitor.note("Mensagem de telemetria descartada: passou de 1 MiB");
    if (read.bodies != 0)
        monitor.count_bodies(read.bodies);
    if (read.values == 0)
        return;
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
        state.values_arrived_at.store(clock.now());
        state.game_connected.store(true);
        sink.monitor.note("Jogo conectado");
        TelemetryIntake intake;
        std::string vehicle_told;
        const auto bytes = std::make_unique<char[]>(TELEMETRY_READ_SIZE);
        while (const auto count = endpoint.read(bytes.get(), TELEMETRY_READ_SIZE)) {
            const double now = clock.now();
            if (values_stalled(state, now))
                intake.begin_again();
            const IntakeRead read = intake.receive(state, {bytes.get(), *count});
            if (read.values != 0)
                state.values_arrived_at.store(now);
            // The settings of the vehicle now driven, as soon as its name is in.
            sink.settings.follow_vehicle(state.vehicle_name.load());
            tell_monitor(state, sink.monitor, read, vehicle_told);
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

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

TelemetryConnection::TelemetryConnection(const TelemetrySink& sink, std::string_view opened,
                                         double now)
    : sink_(sink) {
    sink_.state.values_arrived_at.store(now);
    sink_.state.game_connected.store(true);
    sink_.monitor.note(opened);
}

void TelemetryConnection::receive(std::string_view bytes, double now) {
    State& state = sink_.state;
    if (values_stalled(state, now))
        intake_.begin_again();
    const IntakeRead read = intake_.receive(state, bytes);
    if (read.values != 0)
        state.values_arrived_at.store(now);
    // The settings of the vehicle now driven, as soon as its name is in.
    sink_.settings.follow_vehicle(state.vehicle_name.load());
    tell_monitor(state, sink_.monitor, read, vehicle_told_);
}

void TelemetryConnection::close(std::string_view closed) {
    reset_telemetry(sink_.state);
    // No vehicle: the general settings, if a vehicle's profile was in force.
    sink_.settings.follow_vehicle(sink_.state.vehicle_name.load());
    sink_.monitor.note(closed);
}

void telemetry_attempt(const TelemetrySink& sink, TelemetryEndpoint& endpoint, Clock& clock) {
    State& state = sink.state;
    if (endpoint.create() && endpoint.wait_for_client()) {
        // A recording playing gives way to the game at once.
        if (sink.live)
            sink.live->hold_for_game();
        TelemetryConnection connection(sink, "Jogo conectado", clock.monotonic());
        if (sink.recorder)
            sink.recorder->connection_opened(clock.monotonic());
        const auto bytes = std::make_unique<char[]>(TELEMETRY_READ_SIZE);
        while (const auto count = endpoint.read(bytes.get(), TELEMETRY_READ_SIZE)) {
            const std::string_view received(bytes.get(), *count);
            const double now = clock.monotonic();
            if (sink.recorder)
                sink.recorder->read(now, received,
                                    [&connection] { return connection.resume_text(); });
            connection.receive(received, now);
        }
        if (sink.recorder)
            sink.recorder->connection_closed();
        connection.close("Jogo desconectado");
        if (sink.live)
            sink.live->release();
    } else if (!sink.live || sink.live->try_hold(LiveWriter::Holder::game)) {
        // A playback holding the record resets it when it ends; no one else may meanwhile.
        reset_telemetry(state);
        sink.settings.follow_vehicle(state.vehicle_name.load());
        if (sink.live)
            sink.live->release();
    }
    endpoint.close();
    clock.sleep(TELEMETRY_RETRY_SECONDS);
}

void telemetry_loop(const TelemetrySink& sink, TelemetryEndpoint& endpoint, Clock& clock) {
    for (;;)
        telemetry_attempt(sink, endpoint, clock);
}

}  // namespace ffb

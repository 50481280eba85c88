/*
 * Answers the live panel's polls: each handler takes what it needs from PlayerActions, has it
 * turned into a JSON object and returns that as the reply. Only the forces route looks at its
 * request.
 */
#include "dashboard/live_routes.hpp"

#include <cstdint>
#include <optional>

#include "dashboard/force_payload.hpp"
#include "dashboard/payloads.hpp"

namespace ffb {

Reply get_state(PlayerActions& actions, const RouteRequest&) {
    return json_reply(get_state_payload(actions.state()));
}

Reply get_connection(PlayerActions& actions, const RouteRequest&) {
    const State& state = actions.state();
    const bool connected = state.game_connected.load();
    Json payload = Json::object();
    payload["game_connected"] = connected;
    // A playback is one connection as the game's is; the player must still tell them apart.
    payload["playback"] = actions.playing_recording();
    // Tested only while connected, so a closed game shows as disconnected and not as stalled. The
    // flag was loaded once above, so both members rest on the same value.
    payload["telemetry_stalled"] =
        connected && values_stalled(state, actions.monitor().clock().monotonic());
    return json_reply(payload);
}

Reply get_forces(PlayerActions& actions, const RouteRequest& request) {
    const std::optional<std::uint64_t> since = forces_since(request.path);
    // Must come before *since below, which would be undefined on an empty optional.
    if (!since)
        return text_reply(400, "Pedido invalido: use /forces?since=N");
    Monitor& monitor = actions.monitor();
    return json_reply(forces_payload(actions.status(), *actions.settings().in_force(), monitor,
                                     *since, monitor.clock().monotonic()));
}

Reply get_journal(PlayerActions& actions, const RouteRequest&) {
    return json_reply(journal_payload(actions.monitor().journal()));
}

}  // namespace ffb

#include "dashboard/live_routes.hpp"

#include <cstdint>
#include <optional>

#include "dashboard/force_payload.hpp"
#include "dashboard/payloads.hpp"

namespace ffb {

Reply get_state(const RouteCall& call) {
    return json_reply(get_state_payload(call.actions.state()));
}

Reply get_forces(const RouteCall& call) {
    const std::optional<std::uint64_t> since = forces_since(call.path);
    if (!since)
        return text_reply(400, "Pedido invalido: use /forces?since=N");
    const PlayerActions& actions = call.actions;
    Monitor& monitor = actions.monitor();
    return json_reply(forces_payload(actions.state(), *actions.settings().in_force(), monitor,
                                     *since, monitor.clock().monotonic()));
}

Reply get_journal(const RouteCall& call) {
    return json_reply(journal_payload(call.actions.monitor().journal()));
}

}  // namespace ffb

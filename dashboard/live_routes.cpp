#include "dashboard/live_routes.hpp"

#include <cstdint>
#include <optional>

#include "dashboard/force_payload.hpp"
#include "dashboard/payloads.hpp"

namespace ffb {

Reply get_state(PlayerActions& actions, const RouteRequest&) {
    return json_reply(get_state_payload(actions.state()));
}

Reply get_forces(PlayerActions& actions, const RouteRequest& request) {
    const std::optional<std::uint64_t> since = forces_since(request.path);
    if (!since)
        return text_reply(400, "Pedido invalido: use /forces?since=N");
    Monitor& monitor = actions.monitor();
    return json_reply(forces_payload(actions.state(), *actions.settings().in_force(), monitor,
                                     *since, monitor.clock().monotonic()));
}

Reply get_journal(PlayerActions& actions, const RouteRequest&) {
    return json_reply(journal_payload(actions.monitor().journal()));
}

}  // namespace ffb

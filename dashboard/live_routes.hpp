#pragma once

#include "dashboard/route_table.hpp"

namespace ffb {

// The live panel's routes: GET /state (get_state_payload), GET /forces and /forces?since=N
// (forces_payload; any other query is refused with 400) and GET /journal (journal_payload).
Reply get_state(PlayerActions& actions, const RouteRequest& request);
Reply get_forces(PlayerActions& actions, const RouteRequest& request);
Reply get_journal(PlayerActions& actions, const RouteRequest& request);

}  // namespace ffb

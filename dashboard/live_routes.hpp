#pragma once

#include "dashboard/route_table.hpp"

namespace ffb {

// The live panel's routes: GET /state (get_state_payload), GET /connection, GET /forces and
// /forces?since=N (forces_payload; any other query is refused with 400) and GET /journal
// (journal_payload).
Reply get_state(PlayerActions& actions, const RouteRequest& request);
// Where the live values come from and whether they still come: {"game_connected", "playback"
// (a recording plays), "telemetry_stalled" (connected, and no value for TELEMETRY_STALL_SECONDS:
// the game paused or hung while its pipe stays open)}.
Reply get_connection(PlayerActions& actions, const RouteRequest& request);
Reply get_forces(PlayerActions& actions, const RouteRequest& request);
Reply get_journal(PlayerActions& actions, const RouteRequest& request);

}  // namespace ffb

#pragma once

#include "dashboard/route_table.hpp"

namespace ffb {

// The live panel's routes: GET /state (get_state_payload), GET /forces and /forces?since=N
// (forces_payload; any other query is refused with 400) and GET /journal (journal_payload).
Reply get_state(const RouteCall& call);
Reply get_forces(const RouteCall& call);
Reply get_journal(const RouteCall& call);

}  // namespace ffb

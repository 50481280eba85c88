#pragma once

#include "dashboard/route_table.hpp"

namespace ffb {

// The profiles' own routes; /config and /state know nothing of them.
//
// GET /profiles: `active` (the vehicle whose profile is in force, null for "Geral"), `vehicle`
// (the vehicle now driven as its profile would be named, empty without one), `profiles` (a list
// of {`name`, `values`} in the order of creation, `values` holding the members of CONFIG_KEYS),
// `max_profiles` and `max_name`.
Reply get_profiles(PlayerActions& actions, const RouteRequest& request);

// POST /profiles/save, body {"vehicle": <the vehicle the page showed>} (optional): the vehicle
// now driven gets a profile from the values now shown. POST /profiles/delete, body {"name": ...}:
// that profile goes; the general values take force again if it was in force. Either replies 200
// with the payload of GET /profiles and `error` empty (the action saved the settings), or 400
// with that payload and the reason in `error`, changing nothing.
Reply post_profiles_save(PlayerActions& actions, const RouteRequest& request);
Reply post_profiles_delete(PlayerActions& actions, const RouteRequest& request);

}  // namespace ffb

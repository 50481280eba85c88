#pragma once

#include "dashboard/route_table.hpp"

namespace ffb {

// The settings view's own routes.
//
// GET /config, and the reply of POST /toggle and /set_slider: get_config_payload for the
// settings in force. POST /toggle {"key"} flips the master switch ("enabled", never saved) or an
// effect switch, which with a boolean `value` takes that value instead; POST /set_slider {"key",
// "value"} stores a slider's value as its conversion makes it; POST /reset {} puts every value
// of the set in force back to its start value. Each may name the set of values it is meant for
// in `profile` (see change_of); a body that names no switch, slider or value changes nothing and
// still answers 200.
Reply get_config(PlayerActions& actions, const RouteRequest& request);
// GET /settings_table: settings_table_payload.
Reply get_settings_table(PlayerActions& actions, const RouteRequest& request);
Reply post_toggle(PlayerActions& actions, const RouteRequest& request);
Reply post_set_slider(PlayerActions& actions, const RouteRequest& request);
Reply post_reset(PlayerActions& actions, const RouteRequest& request);

// GET /wheels, and the reply of POST /wheel: get_wheels_payload. POST /wheel {"wheel": {"name",
// "guid"}} chooses one of the listed wheels; {"wheel": null} goes back to the first. Anything
// else changes nothing.
Reply get_wheels(PlayerActions& actions, const RouteRequest& request);
Reply post_wheel(PlayerActions& actions, const RouteRequest& request);

// GET /autostart: {"enabled", "error"} as the system holds the start entry; POST /autostart
// {"enabled": true or false} sets it there, and the reply shows the entry as it then stands with
// the player's message in `error`. Offered only where the program offers the switch.
Reply get_autostart(PlayerActions& actions, const RouteRequest& request);
Reply post_autostart(PlayerActions& actions, const RouteRequest& request);

// GET /settings_notice: {"notice": what the settings view shows until dismissed, or ""}; POST
// /settings_notice/dismiss clears it and answers as the GET.
Reply get_settings_notice(PlayerActions& actions, const RouteRequest& request);
Reply post_settings_notice_dismiss(PlayerActions& actions, const RouteRequest& request);

}  // namespace ffb

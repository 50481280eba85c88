#pragma once

#include "dashboard/route_table.hpp"

namespace ffb {

// The wheel's own routes.
//
// GET /wheel_settings: the wheel in use as `wheel` ({"name", "guid"}, null with none), its
// `min_force`, `max_force`, `curve`, `ffb_button` (null for none) and `tick_rate` (the start
// values with no wheel), its `kind` (null for none), the `measure` of its minimum force
// ({"state", "min_force", "message"}), whether the program is `listening` for a button to bind
// and for how long (`listen_seconds`); last, `response_curve`: the share of full scale the wheel
// receives for a computed force of i / RESPONSE_CURVE_STEPS, for i from 0 to
// RESPONSE_CURVE_STEPS (ffb/wheel_response.hpp).
Reply get_wheel_settings(PlayerActions& actions, const RouteRequest& request);

inline constexpr int RESPONSE_CURVE_STEPS = 100;

// POST /wheel_settings with any of `min_force`, `max_force`, `curve` (whole numbers within their
// ranges), `ffb_button` (a button number, or null to clear it) and `tick_rate` (125, 250 or
// 500) and `kind` (a key of the kinds in the table of settings: the wheel takes that kind's
// values first, then any others given; null forgets the kind and keeps the values): the wheel in
// use takes them all, saved, and the reply is 200 with the payload of GET
// /wheel_settings. A body with none of them, any of them out of range or of the wrong type, or no
// wheel in use: 400 with that payload and the reason in `error`, changing nothing.
// POST /wheel_settings/measure with {}: the minimum force of the wheel in use is measured, by
// the force-feedback worker, and stored as its `min_force`; GET's `measure` follows it.
// POST /wheel_settings/button with {"listen": true}: the next press of one of its buttons, within
// 10 s, is bound as the master switch's; GET's `listening` is true until then. Both answer 200
// with the payload of GET /wheel_settings, or 400 with no wheel in use, a measurement already
// running or another body.
Reply post_wheel_settings(PlayerActions& actions, const RouteRequest& request);
Reply post_wheel_settings_measure(PlayerActions& actions, const RouteRequest& request);
Reply post_wheel_settings_button(PlayerActions& actions, const RouteRequest& request);

}  // namespace ffb

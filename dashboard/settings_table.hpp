#pragma once

#include "text/json.hpp"

namespace ffb {

// GET /settings_table: every setting the page shows, as the registries declare it, so that the
// page writes no caption, hint, unit, range, start value or rule of its own. One list per block
// of the settings view, each row in the order of its family:
//   {"switches": [...], "sliders": [...], "events": [...], "wheel": [...]}
// A row holds `key` (its name in /config, /toggle, /set_slider or /wheel_settings), `kind`
// ("switch", "slider", "choice", "button" or "preset"), `label`, `hint` and `start`; a slider
// adds `unit`, `min` and `max`, a choice `unit` and `choices`, a preset (the kind of wheel) its
// `choices` as {"key", "label"} with the value of each wheel setting it starts from. The master
// switch heads the switches.
const Json& settings_table_payload();

}  // namespace ffb

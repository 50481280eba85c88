// Forced ahead of every file of the registry_extension_test build (tests/CMakeLists.txt): one
// key of each family, written as an engineer adding it to its registry would write its line
// (state/state.hpp for a live value, settings/setting_keys.hpp for a setting). Nothing else in
// that build knows of them.
#pragma once

#define FFB_TEST_LIVE_KEYS(X) X(wind_speed, real, 1.5, "WindSpeed", 0.0, SHOWN)
#define FFB_TEST_EFFECT_SWITCHES(X) X(use_wind, true, "Vento lateral", "Vento lateral (telemetria)")
#define FFB_TEST_EVENT_INTENSITIES(X) X(ev_rajada, 20, 0, 100, "Rajada de vento")

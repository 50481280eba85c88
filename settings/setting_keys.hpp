#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "settings/switch_value.hpp"

// The settings registry. Every setting is declared once, on one line below: the member of
// SettingValues (named as the key, which is also its name in config.json and in the dashboard's
// JSON), its start value, and the columns its family needs (captions, range). CONFIG_KEYS,
// TOGGLE_KEYS and TOGGLE_LABELS, EVENT_INTENSITY_LABELS, the tray menu's effect items, the
// bounds a value is held to and the values a profile or a file lacks are all derived from these
// lines, so a new setting is one line here plus the code that uses it.
//
// A test build may append settings through the FFB_TEST_... hooks at the end of each family
// (tests/unit/registry_extension/); the program defines none.

// clang-format off

// Effect switches, persisted, in the order of config.json, of /toggle and of the tray menu.
//   label: the caption on the dashboard (TOGGLE_LABELS); menu label: the tray menu's item.
#define FFB_EFFECT_SWITCHES(X)                                                                    \
    /* key               start  label                                      menu label */         \
    X(use_speed,         true,  "Peso por velocidade",                     "Peso por velocidade (telemetria)")                    \
    X(use_rpm_vib,       true,  "Vibracao por RPM",                        "Vibracao por RPM (telemetria)")                       \
    X(use_engine_off,    true,  "Pesado sem motor ligado",                 "Pesado sem motor ligado (telemetria)")                \
    X(use_idle_vib,      true,  "Vibracao em marcha lenta",                "Vibracao em marcha lenta (telemetria)")               \
    X(use_stuck_vib,     true,  "Oscilacao ao atolar",                     "Oscilacao ao atolar (telemetria)")                    \
    X(use_pitch_weight,  true,  "Peso por inclinacao / risco de empinar",  "Peso por inclinacao / risco de empinar (telemetria)") \
    X(use_field_texture, true,  "Textura no campo / leveza na estrada",    "Textura no campo (telemetria)")                       \
    FFB_TEST_EFFECT_SWITCHES(X)

// The two sliders that set the force coefficients, persisted after the switches; the page
// captions them itself.
//   min, max: the range a value is clamped to.
#define FFB_MAPPED_SLIDERS(X)                                                                     \
    /* key         start  min  max */                                                             \
    X(peso_pct,    15,    0,   100)                                                               \
    X(retorno_pct, 86,    0,   100)

// Event intensities (EVENT_INTENSITY_KEYS), persisted after the mapped sliders.
//   label: the caption on the dashboard (EVENT_INTENSITY_LABELS).
#define FFB_EVENT_INTENSITIES(X)                                                                  \
    /* key              start  min  max  label */                                                 \
    X(ev_ligar,         10,    0,   100, "Solavanco ao ligar")                                    \
    X(ev_desligar,      10,    0,   100, "Solavanco ao desligar")                                 \
    X(ev_marcha,        5,     0,   100, "Troca de marcha")                                       \
    X(ev_engate,        25,    0,   100, "Engate de implemento")                                  \
    X(ev_desengate,     25,    0,   100, "Desengate de implemento")                               \
    X(ev_frenagem,      5,     0,   100, "Frenagem")                                              \
    X(ev_freio_motor,   5,     0,   100, "Freio motor")                                           \
    X(ev_aceleracao,    5,     0,   100, "Aceleracao")                                            \
    X(ev_desaceleracao, 5,     0,   100, "Desaceleracao")                                         \
    FFB_TEST_EVENT_INTENSITIES(X)

// The wheel's response, kept for each wheel by its GUID rather than in a set of values: what
// suits a gear-driven wheel hurts on a direct-drive one. Whole numbers; a value out of range
// is refused, never clamped.
//   min, max: the range; label: the dashboard's caption.
#define FFB_WHEEL_RESPONSE(X)                                                                     \
    /* key        start  min  max  label */                                                       \
    X(min_force,  0,     0,   30,  "Forca minima")                                                \
    X(max_force,  100,   10,  100, "Forca maxima")                                                \
    X(curve,      100,   50,  200, "Curva")

// clang-format on

#ifndef FFB_TEST_EFFECT_SWITCHES
#define FFB_TEST_EFFECT_SWITCHES(X)
#endif
#ifndef FFB_TEST_EVENT_INTENSITIES
#define FFB_TEST_EVENT_INTENSITIES(X)
#endif

namespace ffb {

// The persisted values of one set: the general values ("Geral"), or one vehicle's profile.
struct SettingValues {
#define FFB_SWITCH_MEMBER(key, start, label, menu_label) SwitchValue key{start};
#define FFB_MAPPED_SLIDER_MEMBER(key, start, min, max) int key{start};
#define FFB_EVENT_MEMBER(key, start, min, max, label) int key{start};
    FFB_EFFECT_SWITCHES(FFB_SWITCH_MEMBER)
    FFB_MAPPED_SLIDERS(FFB_MAPPED_SLIDER_MEMBER)
    FFB_EVENT_INTENSITIES(FFB_EVENT_MEMBER)
#undef FFB_SWITCH_MEMBER
#undef FFB_MAPPED_SLIDER_MEMBER
#undef FFB_EVENT_MEMBER

    bool operator==(const SettingValues&) const = default;
};

struct SwitchKey {
    std::string_view name;
    SwitchValue SettingValues::*member;
    std::string_view label;
    std::string_view menu_label;
    // The start value, which a profile's missing or bad value takes.
    bool start = true;
};

struct SliderKey {
    std::string_view name;
    int SettingValues::*member;
    // The dashboard's caption; empty for the two mapped sliders.
    std::string_view label;
    // The start value, which a profile's missing or bad value takes.
    int start = 0;
    // Every value is held to this range.
    int min = 0;
    int max = 100;
};

#define FFB_SWITCH_ROW(key, start, label, menu_label) \
    SwitchKey{#key, &SettingValues::key, label, menu_label, start},
#define FFB_MAPPED_SLIDER_ROW(key, start, min, max) \
    SliderKey{#key, &SettingValues::key, "", start, min, max},
#define FFB_EVENT_ROW(key, start, min, max, label) \
    SliderKey{#key, &SettingValues::key, label, start, min, max},

inline constexpr auto EFFECT_SWITCH_KEYS =
    std::to_array<SwitchKey>({FFB_EFFECT_SWITCHES(FFB_SWITCH_ROW)});
inline constexpr auto EVENT_INTENSITY_KEYS =
    std::to_array<SliderKey>({FFB_EVENT_INTENSITIES(FFB_EVENT_ROW)});
// The mapped sliders, then the event intensities.
inline constexpr auto SLIDER_KEYS = std::to_array<SliderKey>(
    {FFB_MAPPED_SLIDERS(FFB_MAPPED_SLIDER_ROW) FFB_EVENT_INTENSITIES(FFB_EVENT_ROW)});

#undef FFB_SWITCH_ROW
#undef FFB_MAPPED_SLIDER_ROW
#undef FFB_EVENT_ROW

// The persisted keys, in the order in which they stand in config.json: the effect switches,
// then the slider percentages.
inline constexpr auto CONFIG_KEYS = [] {
    std::array<std::string_view, EFFECT_SWITCH_KEYS.size() + SLIDER_KEYS.size()> keys{};
    std::size_t i = 0;
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS)
        keys[i++] = key.name;
    for (const SliderKey& key : SLIDER_KEYS)
        keys[i++] = key.name;
    return keys;
}();

// How the force a tick computes is shaped for the wheel in use (ffb/wheel_response.hpp): the
// floor below which a geared wheel does not move, a cap for a strong one, and the curve's
// exponent times 100. The start values send every force as it is.
struct WheelResponse {
#define FFB_WHEEL_RESPONSE_MEMBER(key, start, min, max, label) int key{start};
    FFB_WHEEL_RESPONSE(FFB_WHEEL_RESPONSE_MEMBER)
#undef FFB_WHEEL_RESPONSE_MEMBER

    bool operator==(const WheelResponse&) const = default;
};

struct WheelResponseKey {
    std::string_view name;
    int WheelResponse::*member;
    std::string_view label;
    int start = 0;
    int min = 0;
    int max = 100;
};

#define FFB_WHEEL_RESPONSE_ROW(key, start, min, max, label) \
    WheelResponseKey{#key, &WheelResponse::key, label, start, min, max},
inline constexpr auto WHEEL_RESPONSE_KEYS =
    std::to_array<WheelResponseKey>({FFB_WHEEL_RESPONSE(FFB_WHEEL_RESPONSE_ROW)});
#undef FFB_WHEEL_RESPONSE_ROW

const SwitchKey* find_switch(std::string_view name);
const SliderKey* find_slider(std::string_view name);

}  // namespace ffb

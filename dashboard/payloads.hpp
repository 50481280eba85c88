#pragma once

#include <array>
#include <string_view>

#include "state/state.hpp"
#include "state/switch_value.hpp"

namespace ffb {

inline constexpr unsigned short DASHBOARD_PORT = 8787;

struct Caption {
    std::string_view key;
    std::string_view label;
};

// The switches that POST /toggle accepts, in order, with their captions.
inline constexpr std::array<Caption, 8> TOGGLE_LABELS{{
    {"enabled", "FFB ativo (liga/desliga tudo)"},
    {"use_speed", "Peso por velocidade"},
    {"use_rpm_vib", "Vibracao por RPM"},
    {"use_engine_off", "Pesado sem motor ligado"},
    {"use_idle_vib", "Vibracao em marcha lenta"},
    {"use_stuck_vib", "Oscilacao ao atolar"},
    {"use_pitch_weight", "Peso por inclinacao / risco de empinar"},
    {"use_field_texture", "Textura no campo / leveza na estrada"},
}};

inline constexpr std::array<std::string_view, 8> TOGGLE_KEYS = [] {
    std::array<std::string_view, 8> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = TOGGLE_LABELS[i].key;
    return keys;
}();

inline constexpr std::array<Caption, 9> EVENT_INTENSITY_LABELS{{
    {"ev_ligar", "Solavanco ao ligar"},
    {"ev_desligar", "Solavanco ao desligar"},
    {"ev_marcha", "Troca de marcha"},
    {"ev_engate", "Engate de implemento"},
    {"ev_desengate", "Desengate de implemento"},
    {"ev_frenagem", "Frenagem"},
    {"ev_freio_motor", "Freio motor"},
    {"ev_aceleracao", "Aceleracao"},
    {"ev_desaceleracao", "Desaceleracao"},
}};

struct DashboardField {
    std::string_view key;
    Json (*read)(const State&);
};

// The live values that GET /state returns, in order, each with its JSON type.
extern const std::array<DashboardField, 18> DASHBOARD_FIELDS;

// GET /state: each of DASHBOARD_FIELDS read one after the other.
Json get_state_payload(const State& state);

// GET /config and the replies of POST /toggle and /set_slider.
Json get_config_payload(const State& state);

// GET /wheels and the reply of POST /wheel: the force-feedback worker's `status`, the wheel in
// use or last lost as `current` (null otherwise), the qualifying `wheels` by name and GUID, and
// the player's `choice` (null for the first wheel).
Json get_wheels_payload(const State& state);

}  // namespace ffb

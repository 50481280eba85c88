#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "state/shared.hpp"
#include "state/switch_value.hpp"
#include "state/wheel_choice.hpp"

namespace ffb {

// The one record that every thread shares: live telemetry, switches, slider percentages,
// the coefficients derived from two sliders, and two bookkeeping keys. Member names are the
// key names of config.json and of the dashboard's JSON.
struct State {
    State();

    Shared<bool> enabled{true};
    Shared<int> peso_pct{15};
    Shared<int> retorno_pct{86};

    Switch use_speed{true};
    Switch use_rpm_vib{true};
    Switch use_engine_off{true};
    Switch use_idle_vib{true};
    Switch use_stuck_vib{true};
    Switch use_pitch_weight{true};
    Switch use_field_texture{true};

    Shared<int> ev_ligar{10};
    Shared<int> ev_desligar{10};
    Shared<int> ev_marcha{5};
    Shared<int> ev_engate{25};
    Shared<int> ev_desengate{25};
    Shared<int> ev_frenagem{5};
    Shared<int> ev_freio_motor{5};
    Shared<int> ev_aceleracao{5};
    Shared<int> ev_desaceleracao{5};

    Shared<double> speed{0.0};
    Shared<double> rpm{0.0};
    Shared<double> rpm_max{2400.0};
    Shared<double> pitch{0.0};
    Shared<double> wheel_slip{0.0};
    Shared<double> mass{0.0};
    Shared<double> total_mass{0.0};
    Shared<bool> is_on_field{false};
    Shared<bool> handbrake{false};
    Shared<std::int64_t> implement_count{0};
    Shared<std::int64_t> gear{0};
    Shared<std::int64_t> field_id{0};
    Shared<std::string> vehicle_name;
    Shared<std::string> implement_name;
    Shared<std::string> cargo_fill_type;
    Shared<double> cargo_fill_level{0.0};
    Shared<double> cargo_fill_capacity{0.0};
    Shared<bool> engine_started{true};
    Shared<std::optional<double>> stuck_since;
    Shared<bool> game_connected{false};

    Shared<double> K;
    Shared<double> MIN_FORCE;
    Shared<double> K_VEL;

    // The wheel the player chose on the dashboard (config.json's `wheel`); none means the first.
    Shared<std::optional<WheelIdentity>> wheel;
    // Written by the force-feedback worker alone.
    Shared<WheelReport> wheel_state;
};

// Range constants of the two mapped sliders.
inline constexpr double PESO_K_MIN = 0.015;
inline constexpr double PESO_K_MAX = 0.28;
inline constexpr double PESO_MINFORCE_MIN = 0.05;
inline constexpr double PESO_MINFORCE_MAX = 0.2;
inline constexpr double DAMPING_MAX = 0.18;
inline constexpr double DAMPING_MIN = 0.04;

struct PesoCoefficients {
    double K;
    double MIN_FORCE;
};

PesoCoefficients peso_from_pct(int pct);
double retorno_from_pct(int pct);

// Writes K and MIN_FORCE for the current peso_pct, then K_VEL for the current retorno_pct.
void recompute_coefficients(State& state);

template <class Cell>
struct StateKey {
    std::string_view name;
    Cell State::*cell;
};
using SliderKey = StateKey<Shared<int>>;
using SwitchKey = StateKey<Switch>;

inline constexpr std::array<SliderKey, 9> EVENT_INTENSITY_KEYS{{
    {"ev_ligar", &State::ev_ligar},
    {"ev_desligar", &State::ev_desligar},
    {"ev_marcha", &State::ev_marcha},
    {"ev_engate", &State::ev_engate},
    {"ev_desengate", &State::ev_desengate},
    {"ev_frenagem", &State::ev_frenagem},
    {"ev_freio_motor", &State::ev_freio_motor},
    {"ev_aceleracao", &State::ev_aceleracao},
    {"ev_desaceleracao", &State::ev_desaceleracao},
}};

inline constexpr std::array<SliderKey, 11> SLIDER_KEYS{{
    {"peso_pct", &State::peso_pct},
    {"retorno_pct", &State::retorno_pct},
    EVENT_INTENSITY_KEYS[0],
    EVENT_INTENSITY_KEYS[1],
    EVENT_INTENSITY_KEYS[2],
    EVENT_INTENSITY_KEYS[3],
    EVENT_INTENSITY_KEYS[4],
    EVENT_INTENSITY_KEYS[5],
    EVENT_INTENSITY_KEYS[6],
    EVENT_INTENSITY_KEYS[7],
    EVENT_INTENSITY_KEYS[8],
}};

// The seven effect switches, in the order of the settings file and the menu.
inline constexpr std::array<SwitchKey, 7> EFFECT_SWITCH_KEYS{{
    {"use_speed", &State::use_speed},
    {"use_rpm_vib", &State::use_rpm_vib},
    {"use_engine_off", &State::use_engine_off},
    {"use_idle_vib", &State::use_idle_vib},
    {"use_stuck_vib", &State::use_stuck_vib},
    {"use_pitch_weight", &State::use_pitch_weight},
    {"use_field_texture", &State::use_field_texture},
}};

// Sets the slider and keeps the coefficients derived from it in step.
void store_slider(State& state, const SliderKey& key, int pct);

}  // namespace ffb

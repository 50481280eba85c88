#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "settings/profile_book.hpp"
#include "settings/switch_value.hpp"
#include "settings/wheel_choice.hpp"
#include "state/connection_epoch.hpp"
#include "state/shared.hpp"

// The key registry. Every key that a key table lists is declared once, on one line below: the
// record's member (named as the key), its default, and the columns its family needs.
// TELEMETRY_SETTERS, TELEMETRY_RESET_VALUES, DASHBOARD_FIELDS, CONFIG_KEYS, TOGGLE_KEYS and
// TOGGLE_LABELS, EVENT_INTENSITY_LABELS and the tray menu's effect items are derived from these
// lines, so a new key is one line here plus the code that uses it.
//
// A test build may append keys through the FFB_TEST_... hooks at the end of each family
// (tests/unit/registry_extension/); the program defines none.

// clang-format off

// Live values: the vehicle as the telemetry stream reports it, the master switch and the game's
// connection, in the order of the GET /state reply, which is also the order of
// TELEMETRY_RESET_VALUES.
//   kind: the key's type and the conversion of its stream text: real, integer, boolean, text,
//         or positive_real (a real that is stored only when above 0).
//   field: the name in the stream's header, or NO_FIELD.
//   reset: the value a disconnection puts back (TELEMETRY_RESET_VALUES), or NOT_RESET.
//   shown: SHOWN in the GET /state reply (DASHBOARD_FIELDS), or HIDDEN.
#define FFB_LIVE_KEYS(X)                                                                          \
    /* key                 kind           default  field                      reset      shown */ \
    X(speed,               real,          0.0,     "Speed",                   0.0,       SHOWN)    \
    X(rpm,                 real,          0.0,     "RPM",                     0.0,       SHOWN)    \
    X(rpm_max,             positive_real, 2400.0,  "RPMMax",                  NOT_RESET, SHOWN)    \
    X(pitch,               real,          0.0,     "Pitch",                   0.0,       SHOWN)    \
    X(wheel_slip,          real,          0.0,     "WheelSlip",               0.0,       SHOWN)    \
    X(mass,                real,          0.0,     "Mass",                    0.0,       SHOWN)    \
    X(total_mass,          real,          0.0,     "TotalMass",               0.0,       SHOWN)    \
    X(is_on_field,         boolean,       false,   "IsOnField",               false,     SHOWN)    \
    X(engine_started,      boolean,       true,    "IsEngineStarted",         false,     SHOWN)    \
    X(enabled,             boolean,       true,    NO_FIELD,                  NOT_RESET, SHOWN)    \
    X(handbrake,           boolean,       false,   "IsHandBrakeOn",           false,     HIDDEN)   \
    X(implement_count,     integer,       0,       "AttachedImplementsCount", 0,         HIDDEN)   \
    X(gear,                integer,       0,       "Gear",                    0,         SHOWN)    \
    X(field_id,            integer,       0,       "FieldId",                 0,         SHOWN)    \
    X(vehicle_name,        text,          "",      "VehicleName",             "",        SHOWN)    \
    X(implement_name,      text,          "",      "ImplementName",           "",        SHOWN)    \
    X(cargo_fill_type,     text,          "",      "CargoFillType",           "",        SHOWN)    \
    X(cargo_fill_level,    real,          0.0,     "CargoFillLevel",          0.0,       SHOWN)    \
    X(cargo_fill_capacity, real,          0.0,     "CargoFillCapacity",       0.0,       SHOWN)    \
    X(game_connected,      boolean,       false,   NO_FIELD,                  NOT_RESET, SHOWN)    \
    FFB_TEST_LIVE_KEYS(X)

// Effect switches, persisted, in the order of config.json, of /toggle and of the tray menu.
//   label: the caption on the dashboard (TOGGLE_LABELS); menu label: the tray menu's item.
#define FFB_EFFECT_SWITCHES(X)                                                                    \
    /* key               default  label                                      menu label */       \
    X(use_speed,         true,    "Peso por velocidade",                     "Peso por velocidade (telemetria)")                    \
    X(use_rpm_vib,       true,    "Vibracao por RPM",                        "Vibracao por RPM (telemetria)")                       \
    X(use_engine_off,    true,    "Pesado sem motor ligado",                 "Pesado sem motor ligado (telemetria)")                \
    X(use_idle_vib,      true,    "Vibracao em marcha lenta",                "Vibracao em marcha lenta (telemetria)")               \
    X(use_stuck_vib,     true,    "Oscilacao ao atolar",                     "Oscilacao ao atolar (telemetria)")                    \
    X(use_pitch_weight,  true,    "Peso por inclinacao / risco de empinar",  "Peso por inclinacao / risco de empinar (telemetria)") \
    X(use_field_texture, true,    "Textura no campo / leveza na estrada",    "Textura no campo (telemetria)")                       \
    FFB_TEST_EFFECT_SWITCHES(X)

// The two sliders that set the force coefficients, persisted after the switches;
// the page captions them itself.
#define FFB_MAPPED_SLIDERS(X)                                                                     \
    /* key         default */                                                                    \
    X(peso_pct,    15)                                                                            \
    X(retorno_pct, 86)

// Event intensities (EVENT_INTENSITY_KEYS), persisted after the mapped sliders.
//   label: the caption on the dashboard (EVENT_INTENSITY_LABELS).
#define FFB_EVENT_INTENSITIES(X)                                                                  \
    /* key              default  label */                                                         \
    X(ev_ligar,         10,      "Solavanco ao ligar")                                            \
    X(ev_desligar,      10,      "Solavanco ao desligar")                                         \
    X(ev_marcha,        5,       "Troca de marcha")                                               \
    X(ev_engate,        25,      "Engate de implemento")                                          \
    X(ev_desengate,     25,      "Desengate de implemento")                                       \
    X(ev_frenagem,      5,       "Frenagem")                                                      \
    X(ev_freio_motor,   5,       "Freio motor")                                                   \
    X(ev_aceleracao,    5,       "Aceleracao")                                                    \
    X(ev_desaceleracao, 5,       "Desaceleracao")                                                 \
    FFB_TEST_EVENT_INTENSITIES(X)

// clang-format on

#ifndef FFB_TEST_LIVE_KEYS
#define FFB_TEST_LIVE_KEYS(X)
#endif
#ifndef FFB_TEST_EFFECT_SWITCHES
#define FFB_TEST_EFFECT_SWITCHES(X)
#endif
#ifndef FFB_TEST_EVENT_INTENSITIES
#define FFB_TEST_EVENT_INTENSITIES(X)
#endif

namespace ffb {

// The master switch `enabled`, a live value above and never persisted, heads the dashboard's
// switches (TOGGLE_LABELS) and the tray menu with these captions.
inline constexpr std::string_view MASTER_SWITCH_LABEL = "FFB ativo (liga/desliga tudo)";
inline constexpr std::string_view MASTER_SWITCH_MENU_LABEL = "FFB ativo";

// The kinds of live value: each names the key's type and how its stream text is converted.
enum class LiveKind { real, positive_real, integer, boolean, text };

template <LiveKind>
struct LiveType;
template <>
struct LiveType<LiveKind::real> {
    using type = double;
    using constant = double;
};
template <>
struct LiveType<LiveKind::positive_real> : LiveType<LiveKind::real> {};
template <>
struct LiveType<LiveKind::integer> {
    using type = std::int64_t;
    using constant = std::int64_t;
};
template <>
struct LiveType<LiveKind::boolean> {
    using type = bool;
    using constant = bool;
};
template <>
struct LiveType<LiveKind::text> {
    using type = std::string;
    using constant = std::string_view;
};

// The one record that every thread shares: live telemetry, switches, slider percentages, the
// coefficients derived from two sliders, and two bookkeeping keys. Member names are the key
// names of config.json and of the dashboard's JSON.
struct State {
    State();

#define FFB_LIVE_MEMBER(key, kind, default_value, field, reset, shown) \
    Shared<LiveType<LiveKind::kind>::type> key{default_value};
#define FFB_SWITCH_MEMBER(key, default_value, label, menu_label) Switch key{default_value};
#define FFB_MAPPED_SLIDER_MEMBER(key, default_value) Shared<int> key{default_value};
#define FFB_EVENT_MEMBER(key, default_value, label) Shared<int> key{default_value};
    FFB_LIVE_KEYS(FFB_LIVE_MEMBER)
    FFB_EFFECT_SWITCHES(FFB_SWITCH_MEMBER)
    FFB_MAPPED_SLIDERS(FFB_MAPPED_SLIDER_MEMBER)
    FFB_EVENT_INTENSITIES(FFB_EVENT_MEMBER)
#undef FFB_LIVE_MEMBER
#undef FFB_SWITCH_MEMBER
#undef FFB_MAPPED_SLIDER_MEMBER
#undef FFB_EVENT_MEMBER

    // In no table: the stuck timer and the coefficients derived from two sliders.
    Shared<std::optional<double>> stuck_since;
    Shared<double> K;
    Shared<double> MIN_FORCE;
    Shared<double> K_VEL;

    // Bookkeeping beside the keys, in no output and no settings file.
    // Moved on by the telemetry worker around a reset and the first body of a connection.
    ConnectionEpoch connection_epoch;
    // The force-feedback worker is easing the level toward the computed force.
    Shared<bool> glide_active{false};

    // The wheel the player chose on the dashboard (config.json's `wheel`); none means the first.
    Shared<std::optional<WheelIdentity>> wheel;
    // The settings per vehicle (config.json's `profiles`) and which of them is in force;
    // reached only through state/profiles.hpp.
    ProfileBook profiles;
    // Written by the force-feedback worker alone.
    Shared<WheelReport> wheel_state;
};

// One live value's cell in the record, and a constant of its type (a text as a view).
using LiveCell = std::variant<Shared<double> State::*, Shared<std::int64_t> State::*,
                              Shared<bool> State::*, Shared<std::string> State::*>;
using LiveConstant = std::variant<double, std::int64_t, bool, std::string_view>;

struct LiveKey {
    std::string_view name;
    LiveKind kind;
    LiveCell cell;
    // The name in the stream's header; empty when the stream does not carry the key.
    std::string_view field;
    // What a disconnection puts back; none when it leaves the key alone.
    std::optional<LiveConstant> reset;
    // Part of the GET /state reply.
    bool shown;

    constexpr bool in_stream() const { return !field.empty(); }
    constexpr bool resets() const { return reset.has_value(); }
};

// The columns' words, for the lines of FFB_LIVE_KEYS.
inline constexpr std::string_view NO_FIELD{};
struct NotReset {};
inline constexpr NotReset NOT_RESET{};
inline constexpr bool SHOWN = true;
inline constexpr bool HIDDEN = false;

template <LiveKind Kind>
constexpr std::optional<LiveConstant> live_reset(NotReset) {
    return std::nullopt;
}
template <LiveKind Kind>
constexpr std::optional<LiveConstant> live_reset(typename LiveType<Kind>::constant value) {
    return LiveConstant(std::in_place_type<typename LiveType<Kind>::constant>, value);
}

struct SwitchKey {
    std::string_view name;
    Switch State::*cell;
    std::string_view label;
    std::string_view menu_label;
    // The start value, which a profile's missing or bad value takes (state/profiles.hpp).
    bool default_on = true;
};

struct SliderKey {
    std::string_view name;
    Shared<int> State::*cell;
    // The dashboard's caption; empty for the two mapped sliders.
    std::string_view label;
    // The start value, which a profile's missing or bad value takes (state/profiles.hpp).
    int default_pct = 0;
};

#define FFB_LIVE_ROW(key, kind, default_value, field, reset, shown) \
    LiveKey{#key, LiveKind::kind, &State::key, field, live_reset<LiveKind::kind>(reset), shown},
#define FFB_SWITCH_ROW(key, default_value, label, menu_label) \
    SwitchKey{#key, &State::key, label, menu_label, default_value},
#define FFB_MAPPED_SLIDER_ROW(key, default_value) SliderKey{#key, &State::key, "", default_value},
#define FFB_EVENT_ROW(key, default_value, label) SliderKey{#key, &State::key, label, default_value},

inline constexpr auto LIVE_KEYS = std::to_array<LiveKey>({FFB_LIVE_KEYS(FFB_LIVE_ROW)});
inline constexpr auto EFFECT_SWITCH_KEYS =
    std::to_array<SwitchKey>({FFB_EFFECT_SWITCHES(FFB_SWITCH_ROW)});
inline constexpr auto EVENT_INTENSITY_KEYS =
    std::to_array<SliderKey>({FFB_EVENT_INTENSITIES(FFB_EVENT_ROW)});
// The mapped sliders, then the event intensities.
inline constexpr auto SLIDER_KEYS = std::to_array<SliderKey>(
    {FFB_MAPPED_SLIDERS(FFB_MAPPED_SLIDER_ROW) FFB_EVENT_INTENSITIES(FFB_EVENT_ROW)});

#undef FFB_LIVE_ROW
#undef FFB_SWITCH_ROW
#undef FFB_MAPPED_SLIDER_ROW
#undef FFB_EVENT_ROW

// Each reset constant has its key's type (the two variants list the types in the same order).
static_assert(std::ranges::all_of(LIVE_KEYS, [](const LiveKey& key) {
    return !key.reset || key.reset->index() == key.cell.index();
}));

// Calls `f` with the key's cell in `state`: a Shared<double>, Shared<std::int64_t>,
// Shared<bool> or Shared<std::string>, const when `state` is.
template <class Record, class F>
decltype(auto) with_live_cell(Record& state, const LiveKey& key, F&& f) {
    return std::visit([&](auto member) -> decltype(auto) { return f(state.*member); }, key.cell);
}

// Stores `value`, a constant of the key's own type (a text as a view), into the key.
void store_live_constant(State& state, const LiveKey& key, const LiveConstant& value);

// Of the table, the entries that `keep` selects, each made by `make`, in the table's order.
// Derived tables have exactly as many entries as they select, with no size written by hand.
template <class Table, class Keep>
constexpr std::size_t count_selected(const Table& table, Keep keep) {
    return static_cast<std::size_t>(std::ranges::count_if(table, keep));
}
template <std::size_t Count, class Table, class Keep, class Make>
constexpr auto select_entries(const Table& table, Keep keep, Make make) {
    std::array<decltype(make(*std::ranges::begin(table))), Count> entries{};
    std::size_t i = 0;
    for (const auto& row : table) {
        if (keep(row))
            entries[i++] = make(row);
    }
    return entries;
}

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

// Sets the slider and keeps the coefficients derived from it in step.
void store_slider(State& state, const SliderKey& key, int pct);

}  // namespace ffb

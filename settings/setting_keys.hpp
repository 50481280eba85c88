#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "settings/switch_value.hpp"

// The settings registry. Every setting is declared once, on one line below: the member of
// SettingValues (named as the key, which is also its name in config.json and in the dashboard's
// JSON), its start value, its range, and what a player reads about it: its caption, a one-line
// hint in the player's words and its unit. CONFIG_KEYS, TOGGLE_KEYS and TOGGLE_LABELS,
// EVENT_INTENSITY_LABELS, the tray menu's effect items, the bounds a value is held to, the values
// a profile or a file lacks and the table of settings the page builds its controls from
// (GET /settings_table) are all derived from these lines, so a new setting is one line here plus
// the code that uses it.

// clang-format off

// Effect switches, persisted, in the order of config.json, of /toggle and of the tray menu.
//   label: the caption on the dashboard (TOGGLE_LABELS); menu label: the tray menu's item.
#define FFB_EFFECT_SWITCHES(X)                                                                    \
    /* key               start  label                                      menu label                                              hint */ \
    X(use_speed,         true,  "Peso por velocidade",                     "Peso por velocidade (telemetria)",                     "O volante fica mais firme conforme a velocidade sobe, ate 60 % a mais a partir de 50 km/h.") \
    X(use_rpm_vib,       true,  "Vibracao por RPM",                        "Vibracao por RPM (telemetria)",                        "Vibracao do motor, mais forte e mais rapida quanto mais alta a rotacao.") \
    X(use_engine_off,    true,  "Pesado sem motor ligado",                 "Pesado sem motor ligado (telemetria)",                 "Com o motor desligado o volante pesa tres vezes mais, como sem direcao hidraulica.") \
    X(use_idle_vib,      true,  "Vibracao em marcha lenta",                "Vibracao em marcha lenta (telemetria)",                "Tremor leve do motor ligado com o veiculo parado; some ao andar.") \
    X(use_stuck_vib,     true,  "Oscilacao ao atolar",                     "Oscilacao ao atolar (telemetria)",                     "Sacode o volante quando as rodas patinam por quase um segundo, como ao atolar.") \
    X(use_pitch_weight,  true,  "Peso por inclinacao / risco de empinar",  "Peso por inclinacao / risco de empinar (telemetria)",  "Subindo pesa mais, descendo pesa menos; descendo com muita carga fica leve e treme: risco de empinar.") \
    X(use_field_texture, true,  "Textura no campo / leveza na estrada",    "Textura no campo (telemetria)",                        "No campo o volante treme com o terreno; na estrada fica um quarto mais leve.")

// The two sliders that set the force coefficients, persisted after the switches.
//   min, max: the range a value is clamped to.
#define FFB_MAPPED_SLIDERS(X)                                                                     \
    /* key         start  min  max  label                hint */                                  \
    X(peso_pct,    15,    0,   100, "Peso do volante",   "Quanto o volante pesa e segura o centro.") \
    X(retorno_pct, 86,    0,   100, "Retorno ao centro", "Mais retorno e menos amortecimento: o volante volta ao centro mais solto e rapido.")

// Event intensities (EVENT_INTENSITY_KEYS), persisted after the mapped sliders.
//   label: the caption on the dashboard (EVENT_INTENSITY_LABELS).
#define FFB_EVENT_INTENSITIES(X)                                                                  \
    /* key              start  min  max  label                      hint */                       \
    X(ev_ligar,         10,    0,   100, "Solavanco ao ligar",      "Um tranco no volante quando o motor liga.")                 \
    X(ev_desligar,      10,    0,   100, "Solavanco ao desligar",   "Um tranco no volante quando o motor desliga.")              \
    X(ev_marcha,        5,     0,   100, "Troca de marcha",         "Um tranco curto a cada troca de marcha.")                   \
    X(ev_engate,        25,    0,   100, "Engate de implemento",    "Um tranco ao engatar um implemento.")                       \
    X(ev_desengate,     25,    0,   100, "Desengate de implemento", "Um tranco ao soltar um implemento.")                        \
    X(ev_frenagem,      5,     0,   100, "Frenagem",                "Um tranco numa freada forte.")                              \
    X(ev_freio_motor,   5,     0,   100, "Freio motor",             "Vibracao enquanto o motor segura o veiculo, com marcha engatada.") \
    X(ev_aceleracao,    5,     0,   100, "Aceleracao",              "Um empurrao enquanto o veiculo ganha velocidade.")          \
    X(ev_desaceleracao, 5,     0,   100, "Desaceleracao",           "Um empurrao para o outro lado enquanto o veiculo perde velocidade.")

// The wheel's response, kept for each wheel by its GUID rather than in a set of values: what
// suits a gear-driven wheel hurts on a direct-drive one. Whole numbers; a value out of range
// is refused, never clamped.
#define FFB_WHEEL_RESPONSE(X)                                                                     \
    /* key        start  min  max  unit  label           hint */                                  \
    X(min_force,  0,     0,   30,  "%",  "Forca minima", "Volantes de engrenagem ou correia nao se movem abaixo de uma forca minima: suba ate sentir as vibracoes.") \
    X(max_force,  100,   10,  100, "%",  "Forca maxima", "Limite para volantes fortes (direct drive): nenhuma forca passa disto.") \
    X(curve,      100,   50,  200, "",   "Curva",        "100: linear. Abaixo de 100 realca as forcas pequenas; acima, suaviza.")

// clang-format on

namespace ffb {

// The persisted values of one set: the general values ("Geral"), or one vehicle's profile.
struct SettingValues {
#define FFB_SWITCH_MEMBER(key, start, label, menu_label, hint) SwitchValue key{start};
#define FFB_MAPPED_SLIDER_MEMBER(key, start, min, max, label, hint) int key{start};
#define FFB_EVENT_MEMBER(key, start, min, max, label, hint) int key{start};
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
    std::string_view hint;
    // The start value, which a profile's missing or bad value takes.
    bool start = true;
};

struct SliderKey {
    std::string_view name;
    int SettingValues::*member;
    // The dashboard's caption and what the page tells about it.
    std::string_view label;
    std::string_view hint;
    // The start value, which a profile's missing or bad value takes.
    int start = 0;
    // Every value is held to this range.
    int min = 0;
    int max = 100;
    // Every slider of a set of values is a percentage.
    std::string_view unit = "%";
};

#define FFB_SWITCH_ROW(key, start, label, menu_label, hint) \
    SwitchKey{#key, &SettingValues::key, label, menu_label, hint, start},
#define FFB_SLIDER_ROW(key, start, min, max, label, hint) \
    SliderKey{#key, &SettingValues::key, label, hint, start, min, max},

inline constexpr auto EFFECT_SWITCH_KEYS =
    std::to_array<SwitchKey>({FFB_EFFECT_SWITCHES(FFB_SWITCH_ROW)});
inline constexpr auto MAPPED_SLIDER_KEYS =
    std::to_array<SliderKey>({FFB_MAPPED_SLIDERS(FFB_SLIDER_ROW)});
inline constexpr auto EVENT_INTENSITY_KEYS =
    std::to_array<SliderKey>({FFB_EVENT_INTENSITIES(FFB_SLIDER_ROW)});
// The mapped sliders, then the event intensities.
inline constexpr auto SLIDER_KEYS = std::to_array<SliderKey>(
    {FFB_MAPPED_SLIDERS(FFB_SLIDER_ROW) FFB_EVENT_INTENSITIES(FFB_SLIDER_ROW)});

#undef FFB_SWITCH_ROW
#undef FFB_SLIDER_ROW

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
#define FFB_WHEEL_RESPONSE_MEMBER(key, start, min, max, unit, label, hint) int key{start};
    FFB_WHEEL_RESPONSE(FFB_WHEEL_RESPONSE_MEMBER)
#undef FFB_WHEEL_RESPONSE_MEMBER

    bool operator==(const WheelResponse&) const = default;
};

struct WheelResponseKey {
    std::string_view name;
    int WheelResponse::*member;
    std::string_view unit;
    std::string_view label;
    std::string_view hint;
    int start = 0;
    int min = 0;
    int max = 100;
};

#define FFB_WHEEL_RESPONSE_ROW(key, start, min, max, unit, label, hint) \
    WheelResponseKey{#key, &WheelResponse::key, unit, label, hint, start, min, max},
inline constexpr auto WHEEL_RESPONSE_KEYS =
    std::to_array<WheelResponseKey>({FFB_WHEEL_RESPONSE(FFB_WHEEL_RESPONSE_ROW)});
#undef FFB_WHEEL_RESPONSE_ROW

// The rest of a wheel's own settings, one of a kind each.

// Updates a second that the force-feedback worker sends to a wheel: a choice among a few rates,
// not a range, since the loop's tick divides the base rate evenly.
struct ChoiceKey {
    std::string_view name;
    std::string_view unit;
    std::string_view label;
    std::string_view hint;
    int start = 0;
    std::array<int, 3> choices{};
};
inline constexpr ChoiceKey TICK_RATE_KEY{
    "tick_rate",
    "por segundo",
    "Taxa de atualizacao",
    "Vezes por segundo que a forca e enviada ao volante. 125 serve a qualquer volante; 250 e 500 "
    "deixam um direct drive mais firme e estavel, com as mesmas forcas.",
    125,
    {125, 250, 500}};
inline constexpr int TICK_RATE_START = TICK_RATE_KEY.start;
inline constexpr std::array<int, 3> TICK_RATES = TICK_RATE_KEY.choices;

// A setting that is neither a switch nor a number: what the page tells about it.
struct SettingText {
    std::string_view name;
    std::string_view label;
    std::string_view hint;
};
// The wheel's button that flips the master switch; none at the start.
inline constexpr SettingText WHEEL_BUTTON_TEXT{
    "ffb_button", "Botao do volante",
    "Um botao do volante que liga e desliga o FFB ativo, tambem com o jogo em tela cheia."};
// The master switch lives in the record, not in a set of values (every start begins with force
// on), so its captions are declared beside it (state/state.hpp); this is what the page tells.
inline constexpr std::string_view MASTER_SWITCH_HINT =
    "Liga e desliga toda a forca do volante de uma vez; cada inicio do programa comeca ligado.";

const SwitchKey* find_switch(std::string_view name);
const SliderKey* find_slider(std::string_view name);

}  // namespace ffb

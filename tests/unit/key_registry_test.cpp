// The tables derived from the key registry (state/state.hpp), each against a literal copy of the
// documented table, in its documented order. These are the contract; the registry may be
// written however it likes as long as they hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "dashboard/payloads.hpp"
#include "settings/settings.hpp"
#include "state/state.hpp"
#include "telemetry/telemetry_loop.hpp"
#include "telemetry/telemetry_message.hpp"

namespace ffb {
namespace {

using Names = std::vector<std::string_view>;
using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;

std::string_view conversion(LiveKind kind) {
    switch (kind) {
        case LiveKind::real:
            return "real";
        case LiveKind::positive_real:
            return "real, stored only when greater than 0";
        case LiveKind::integer:
            return "integer";
        case LiveKind::boolean:
            return "boolean";
        case LiveKind::text:
            return "text";
    }
    return "";
}

// TELEMETRY_SETTERS: field name, state key, conversion.
TEST(KeyRegistry, TelemetrySettersAreTheDocumentedTable) {
    using Setter = std::tuple<std::string_view, std::string_view, std::string_view>;
    std::vector<Setter> documented{
        {"Speed", "speed", "real"},
        {"RPM", "rpm", "real"},
        {"IsEngineStarted", "engine_started", "boolean"},
        {"RPMMax", "rpm_max", "real, stored only when greater than 0"},
        {"Pitch", "pitch", "real"},
        {"Mass", "mass", "real"},
        {"TotalMass", "total_mass", "real"},
        {"WheelSlip", "wheel_slip", "real"},
        {"IsOnField", "is_on_field", "boolean"},
        {"IsHandBrakeOn", "handbrake", "boolean"},
        {"AttachedImplementsCount", "implement_count", "integer"},
        {"Gear", "gear", "integer"},
        {"FieldId", "field_id", "integer"},
        {"VehicleName", "vehicle_name", "text"},
        {"ImplementName", "implement_name", "text"},
        {"CargoFillType", "cargo_fill_type", "text"},
        {"CargoFillLevel", "cargo_fill_level", "real"},
        {"CargoFillCapacity", "cargo_fill_capacity", "real"},
    };
    std::vector<Setter> derived;
    for (const TelemetrySetter& setter : TELEMETRY_SETTERS)
        derived.emplace_back(setter.field, setter.key->name, conversion(setter.key->kind));
    // The stream's field table is documented in another order than the reset and GET /state
    // list the same keys, and one registry has one order: it keeps that of GET /state, which a
    // client sees. A setter is only ever found by its field name, so the entries are what count.
    std::sort(documented.begin(), documented.end());
    std::sort(derived.begin(), derived.end());
    EXPECT_EQ(derived, documented);
}

// TELEMETRY_RESET_VALUES: state key and reset value.
TEST(KeyRegistry, TelemetryResetValuesAreTheDocumentedTable) {
    const std::vector<std::pair<std::string_view, LiveConstant>> documented{
        {"speed", 0.0},
        {"rpm", 0.0},
        {"pitch", 0.0},
        {"wheel_slip", 0.0},
        {"mass", 0.0},
        {"total_mass", 0.0},
        {"is_on_field", false},
        {"engine_started", false},
        {"handbrake", false},
        {"implement_count", std::int64_t{0}},
        {"gear", std::int64_t{0}},
        {"field_id", std::int64_t{0}},
        {"vehicle_name", std::string_view("")},
        {"implement_name", std::string_view("")},
        {"cargo_fill_type", std::string_view("")},
        {"cargo_fill_level", 0.0},
        {"cargo_fill_capacity", 0.0},
    };
    std::vector<std::pair<std::string_view, LiveConstant>> derived;
    for (const TelemetryResetValue& entry : TELEMETRY_RESET_VALUES)
        derived.emplace_back(entry.key, *entry.live->reset);
    EXPECT_EQ(derived, documented);
}

// DASHBOARD_FIELDS: state key and the JSON type of its value.
TEST(KeyRegistry, DashboardFieldsAreTheDocumentedTable) {
    const Pairs documented{
        {"speed", "real number"},
        {"rpm", "real number"},
        {"rpm_max", "real number"},
        {"pitch", "real number"},
        {"wheel_slip", "real number"},
        {"mass", "real number"},
        {"total_mass", "real number"},
        {"is_on_field", "boolean"},
        {"engine_started", "boolean"},
        {"enabled", "boolean"},
        {"gear", "integer"},
        {"field_id", "integer"},
        {"vehicle_name", "string"},
        {"implement_name", "string"},
        {"cargo_fill_type", "string"},
        {"cargo_fill_level", "real number"},
        {"cargo_fill_capacity", "real number"},
        {"game_connected", "boolean"},
    };
    const State state;
    Pairs derived;
    for (const DashboardField& field : DASHBOARD_FIELDS) {
        const Json value = field.read(state);
        derived.emplace_back(field.key, value.is_number_float()     ? "real number"
                                        : value.is_number_integer() ? "integer"
                                        : value.is_boolean()        ? "boolean"
                                        : value.is_string()         ? "string"
                                                                    : "other");
    }
    EXPECT_EQ(derived, documented);
}

// CONFIG_KEYS.
TEST(KeyRegistry, ConfigKeysAreTheDocumentedTable) {
    const Names documented{
        "use_speed",        "use_rpm_vib",       "use_engine_off",  "use_idle_vib", "use_stuck_vib",
        "use_pitch_weight", "use_field_texture", "peso_pct",        "retorno_pct",  "ev_ligar",
        "ev_desligar",      "ev_marcha",         "ev_engate",       "ev_desengate", "ev_frenagem",
        "ev_freio_motor",   "ev_aceleracao",     "ev_desaceleracao"};
    EXPECT_EQ(Names(CONFIG_KEYS.begin(), CONFIG_KEYS.end()), documented);
}

// TOGGLE_KEYS with their captions TOGGLE_LABELS.
TEST(KeyRegistry, ToggleKeysAndLabelsAreTheDocumentedTable) {
    const Pairs documented{
        {"enabled", "FFB ativo (liga/desliga tudo)"},
        {"use_speed", "Peso por velocidade"},
        {"use_rpm_vib", "Vibracao por RPM"},
        {"use_engine_off", "Pesado sem motor ligado"},
        {"use_idle_vib", "Vibracao em marcha lenta"},
        {"use_stuck_vib", "Oscilacao ao atolar"},
        {"use_pitch_weight", "Peso por inclinacao / risco de empinar"},
        {"use_field_texture", "Textura no campo / leveza na estrada"},
    };
    Pairs labels;
    for (const Caption& caption : TOGGLE_LABELS)
        labels.emplace_back(caption.key, caption.label);
    EXPECT_EQ(labels, documented);
    Names keys;
    for (const auto& [key, label] : documented)
        keys.push_back(key);
    EXPECT_EQ(Names(TOGGLE_KEYS.begin(), TOGGLE_KEYS.end()), keys);
}

// EVENT_INTENSITY_LABELS.
TEST(KeyRegistry, EventIntensityLabelsAreTheDocumentedTable) {
    const Pairs documented{
        {"ev_ligar", "Solavanco ao ligar"},
        {"ev_desligar", "Solavanco ao desligar"},
        {"ev_marcha", "Troca de marcha"},
        {"ev_engate", "Engate de implemento"},
        {"ev_desengate", "Desengate de implemento"},
        {"ev_frenagem", "Frenagem"},
        {"ev_freio_motor", "Freio motor"},
        {"ev_aceleracao", "Aceleracao"},
        {"ev_desaceleracao", "Desaceleracao"},
    };
    Pairs labels;
    for (const Caption& caption : EVENT_INTENSITY_LABELS)
        labels.emplace_back(caption.key, caption.label);
    EXPECT_EQ(labels, documented);
}

// EVENT_INTENSITY_KEYS and SLIDER_KEYS.
TEST(KeyRegistry, SliderKeysAreTheDocumentedLists) {
    const Names events{"ev_ligar",       "ev_desligar",   "ev_marcha",
                       "ev_engate",      "ev_desengate",  "ev_frenagem",
                       "ev_freio_motor", "ev_aceleracao", "ev_desaceleracao"};
    Names sliders{"peso_pct", "retorno_pct"};
    sliders.insert(sliders.end(), events.begin(), events.end());
    Names derived_events;
    for (const SliderKey& key : EVENT_INTENSITY_KEYS)
        derived_events.push_back(key.name);
    Names derived_sliders;
    for (const SliderKey& key : SLIDER_KEYS)
        derived_sliders.push_back(key.name);
    EXPECT_EQ(derived_events, events);
    EXPECT_EQ(derived_sliders, sliders);
}

// The tray menu's check items: label and the key whose value the check mark shows. The
// menu built from them is tested in tray_menu_test.cpp.
TEST(KeyRegistry, MenuLabelsAreTheDocumentedOnes) {
    const Pairs documented{
        {"FFB ativo", "enabled"},
        {"Peso por velocidade (telemetria)", "use_speed"},
        {"Vibracao por RPM (telemetria)", "use_rpm_vib"},
        {"Pesado sem motor ligado (telemetria)", "use_engine_off"},
        {"Vibracao em marcha lenta (telemetria)", "use_idle_vib"},
        {"Oscilacao ao atolar (telemetria)", "use_stuck_vib"},
        {"Peso por inclinacao / risco de empinar (telemetria)", "use_pitch_weight"},
        {"Textura no campo (telemetria)", "use_field_texture"},
    };
    Pairs derived{{MASTER_SWITCH_MENU_LABEL, "enabled"}};
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS)
        derived.emplace_back(key.menu_label, key.name);
    EXPECT_EQ(derived, documented);
}

// Each line of the registry declares the member of its own name (the macros make both from
// one word), and no key is declared twice.
TEST(KeyRegistry, EveryKeyIsDeclaredOnceAndReachesItsMember) {
    State state;
    state.speed.store(1.5);
    state.gear.store(3);
    state.vehicle_name.store("Fendt");
    state.engine_started.store(false);
    const Pairs expected{{"speed", "1.5"},
                         {"gear", "3"},
                         {"vehicle_name", "\"Fendt\""},
                         {"engine_started", "false"}};
    for (const LiveKey& key : LIVE_KEYS) {
        const std::string value =
            with_live_cell(state, key, [](const auto& cell) { return Json(cell.load()).dump(); });
        for (const auto& [name, text] : expected) {
            if (key.name == name) {
                EXPECT_EQ(value, text) << name;
            }
        }
    }

    Names names;
    for (const LiveKey& key : LIVE_KEYS)
        names.push_back(key.name);
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS)
        names.push_back(key.name);
    for (const SliderKey& key : SLIDER_KEYS)
        names.push_back(key.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

}  // namespace
}  // namespace ffb

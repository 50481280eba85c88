// The documented tables of keys, held once below as a golden, against what the program does
// with its registries: which state key each stream field reaches and how its text is converted,
// what a disconnection resets, the dashboard's captions and the tray menu's items. Each section
// is observed through the code that uses the tables, never read from the tables themselves.
// GET /state at the start (dashboard_handler_test.cpp) and config.json at the start values
// (tests/support/golden_config.hpp) have their documented texts already.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/tray_menu.hpp"
#include "dashboard/payloads.hpp"
#include "settings/settings_file.hpp"
#include "telemetry/telemetry_loop.hpp"
#include "telemetry/telemetry_message.hpp"
#include "tests/support/fake_clock.hpp"
#include "text/json_writer.hpp"

namespace ffb {
namespace {

// The stream's fields are documented in another order than the reset and GET /state list the
// same keys; the registry keeps that of GET /state, which a client sees, and a field is only
// ever found by its name, so they stand here in that order. A disconnection puts back the
// reset values and then marks the game gone.
constexpr std::string_view DOCUMENTED = R"(stream field, state key, conversion
Speed speed real
RPM rpm real
RPMMax rpm_max real, stored only when greater than 0
Pitch pitch real
WheelSlip wheel_slip real
Mass mass real
TotalMass total_mass real
IsOnField is_on_field boolean
IsEngineStarted engine_started boolean
IsHandBrakeOn handbrake boolean
AttachedImplementsCount implement_count integer
Gear gear integer
FieldId field_id integer
VehicleName vehicle_name text
ImplementName implement_name text
CargoFillType cargo_fill_type text
CargoFillLevel cargo_fill_level real
CargoFillCapacity cargo_fill_capacity real

reset by a disconnection
speed 0.0
rpm 0.0
pitch 0.0
wheel_slip 0.0
mass 0.0
total_mass 0.0
is_on_field false
engine_started false
handbrake false
implement_count 0
gear 0
field_id 0
vehicle_name ""
implement_name ""
cargo_fill_type ""
cargo_fill_level 0.0
cargo_fill_capacity 0.0
game_connected false

/config captions
enabled FFB ativo (liga/desliga tudo)
use_speed Peso por velocidade
use_rpm_vib Vibracao por RPM
use_engine_off Pesado sem motor ligado
use_idle_vib Vibracao em marcha lenta
use_stuck_vib Oscilacao ao atolar
use_pitch_weight Peso por inclinacao / risco de empinar
use_field_texture Textura no campo / leveza na estrada
ev_ligar Solavanco ao ligar
ev_desligar Solavanco ao desligar
ev_marcha Troca de marcha
ev_engate Engate de implemento
ev_desengate Desengate de implemento
ev_frenagem Frenagem
ev_freio_motor Freio motor
ev_aceleracao Aceleracao
ev_desaceleracao Desaceleracao

tray menu check items
FFB ativo
Peso por velocidade (telemetria)
Vibracao por RPM (telemetria)
Pesado sem motor ligado (telemetria)
Vibracao em marcha lenta (telemetria)
Oscilacao ao atolar (telemetria)
Peso por inclinacao / risco de empinar (telemetria)
Textura no campo (telemetria)
)";

constexpr std::string_view SEPARATOR = "\xc2\xa7";

Json live_value(const State& state, const LiveKey& key) {
    return with_live_cell(state, key, [](const auto& cell) { return Json(cell.load()); });
}

void send(State& state, const std::string& field, const std::string& value) {
    const HeaderFields names =
        apply_telemetry_message(state, "HEADER" + std::string(SEPARATOR) + field, {});
    apply_telemetry_message(state, "BODY" + std::string(SEPARATOR) + value, names);
}

// Each field sent alone as "1" and then "0": the key it reaches is the one that moved, and the
// value's JSON type and whether a 0 is taken tell the conversion.
void stream_fields(std::ostream& out) {
    out << "stream field, state key, conversion\n";
    for (const TelemetrySetter& setter : TELEMETRY_SETTERS) {
        const std::string field(setter.field);
        const State fresh;
        State one;
        send(one, field, "1");
        State zero;
        send(zero, field, "1");
        send(zero, field, "0");
        for (const LiveKey& key : LIVE_KEYS) {
            const Json after_one = live_value(one, key);
            const Json after_zero = live_value(zero, key);
            if (after_one == live_value(fresh, key) && after_zero == after_one)
                continue;
            const char* conversion = after_one.is_boolean()          ? "boolean"
                                     : after_one.is_number_integer() ? "integer"
                                     : after_one.is_string()         ? "text"
                                     : after_zero == after_one
                                         ? "real, stored only when greater than 0"
                                         : "real";
            out << field << ' ' << key.name << ' ' << conversion << '\n';
        }
    }
}

// Every field sent as "1", the switch off and the game connected: then the reset, and what it
// put back.
void fill(State& state) {
    for (const TelemetrySetter& setter : TELEMETRY_SETTERS)
        send(state, std::string(setter.field), "1");
    state.enabled.store(false);
    state.game_connected.store(true);
}

void reset_values(std::ostream& out) {
    out << "reset by a disconnection\n";
    State before;
    fill(before);
    State state;
    fill(state);
    reset_telemetry(state);
    for (const LiveKey& key : LIVE_KEYS) {
        const Json value = live_value(state, key);
        if (value != live_value(before, key))
            out << key.name << ' ' << write_json_line(value) << '\n';
    }
}

std::string observed() {
    std::ostringstream out;
    stream_fields(out);
    out << '\n';
    reset_values(out);

    out << "\n/config captions\n";
    const Json config = get_config_payload(State(), Settings(SettingValues{}));
    for (const char* captions : {"toggle_labels", "event_intensity_labels"}) {
        for (const auto& [key, label] : config[captions].items())
            out << key << ' ' << label.get<std::string>() << '\n';
    }

    out << "\ntray menu check items\n";
    State state;
    SettingsStore settings;
    testing::FakeClock clock;
    Monitor monitor(clock, Monitor::Keeping::nothing);
    ProgramStatus status;
    WheelTasks tasks;
    PlayerActions actions(state, status, tasks, settings, monitor,
                          {.save_settings = [](const SettingsStore&) { return true; },
                           .show_enabled = {},
                           .autostart_enabled = {},
                           .set_autostart = {}});
    for (const MenuItem& item :
         build_tray_menu(actions, {.open_url = [](const std::string&) {}, .quit_app = [] {}},
                         {"http://127.0.0.1/", "http://127.0.0.1/?config=1"})) {
        if (item.kind == MenuItemKind::check)
            out << item.label << '\n';
    }
    return out.str();
}

TEST(KeyRegistry, TheProgramKeepsTheDocumentedTables) {
    EXPECT_EQ(observed(), DOCUMENTED);
}

}  // namespace
}  // namespace ffb

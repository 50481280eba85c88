// The settings in force: the general values, and each vehicle's profile over them, chosen by the
// vehicle the telemetry names; a change made while a profile is in force, from the page or the
// tray menu, lands in that profile.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "actions/player_actions.hpp"
#include "app/tray_menu.hpp"
#include "dashboard/dashboard_address.hpp"
#include "ffb/force_model.hpp"
#include "ffb/wheel_lifecycle.hpp"
#include "host/file_replace.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_store.hpp"
#include "telemetry/telemetry_loop.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_telemetry_endpoint.hpp"
#include "tests/support/fake_wheel.hpp"
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

namespace fs = std::filesystem;

// The general weight is 30; two vehicles have profiles of their own.
const char* const TWO_PROFILES = R"({"peso_pct": 30, "profiles": {
    "Fendt 942": {"peso_pct": 80, "use_speed": false},
    "Case IH 7250": {"peso_pct": 55}}})";

SettingsDocument document_of(const char* config) {
    return document_from_config(Json::parse(config));
}

std::optional<std::string> in_force(const SettingsStore& settings) {
    return settings.in_force()->profile;
}

void set(SettingsStore& settings, const SliderKey& key, int value) {
    settings.change([&key, value](SettingValues& values) { values.*key.member = value; });
}

// --- resolution -----------------------------------------------------------------------------

// Matching rule: the name as the telemetry gives it, without the white space around it (a line
// end after the message's last value included); letters are compared as they are, so a name
// that differs in case is another vehicle.
TEST(ProfileResolution, TheVehicleNamedByTheTelemetryChoosesTheSettingsInForce) {
    struct Step {
        // A vehicle name the telemetry reports, or none for the game going away.
        std::optional<std::string> vehicle;
        std::optional<std::string> in_force;
        int peso;
    };
    struct Case {
        const char* name;
        const char* file;
        std::vector<Step> steps;
    };
    const std::string FENDT = "Fendt 942";
    const std::string CASE = "Case IH 7250";
    const Case cases[] = {
        {"no profiles: the general values for every vehicle",
         R"({"peso_pct": 30})",
         {{FENDT, {}, 30}, {CASE, {}, 30}, {{}, {}, 30}}},
        {"a matching name", TWO_PROFILES, {{FENDT, FENDT, 80}, {CASE, CASE, 55}}},
        {"another case is another vehicle",
         TWO_PROFILES,
         {{"fendt 942", {}, 30}, {"FENDT 942", {}, 30}, {"Fendt 942", FENDT, 80}}},
        {"white space around the name is not part of it, inside it is",
         TWO_PROFILES,
         {{"Fendt 942 ", FENDT, 80},
          {"Fendt  942", {}, 30},
          {" Fendt 942\r\n", FENDT, 80},
          {"\tCase IH 7250\n", CASE, 55}}},
        {"a name change mid-drive",
         TWO_PROFILES,
         {{FENDT, FENDT, 80}, {CASE, CASE, 55}, {"Valtra T254", {}, 30}, {FENDT, FENDT, 80}}},
        {"the game goes away, and comes back in the same vehicle",
         TWO_PROFILES,
         {{FENDT, FENDT, 80}, {{}, {}, 30}, {FENDT, FENDT, 80}}},
        {"no vehicle name", TWO_PROFILES, {{"", {}, 30}, {"  ", {}, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State state;
        SettingsStore settings(document_of(c.file));
        const SettingsDocument file = settings.document();
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.vehicle ? "vehicle \"" + *step.vehicle + "\"" : "disconnect");
            if (step.vehicle) {
                state.game_connected.store(true);
                state.vehicle_name.store(*step.vehicle);
            } else {
                reset_telemetry(state);
            }
            settings.follow_vehicle(state.vehicle_name.load());
            const Settings& now = *settings.in_force();
            EXPECT_EQ(now.profile, step.in_force);
            EXPECT_EQ(now.peso_pct, step.peso);
            // The coefficients follow.
            EXPECT_EQ(now.K, peso_from_pct(step.peso).K);
            EXPECT_EQ(now.MIN_FORCE, peso_from_pct(step.peso).MIN_FORCE);
            if (!step.in_force) {
                EXPECT_EQ(static_cast<const SettingValues&>(now), file.general);
            }
            // The general values are never lost, whoever is in force, and a switch changes
            // nothing that the file holds, so none is written.
            EXPECT_EQ(settings.document(), file);
        }
    }
}

TEST(ProfileResolution, WithoutProfilesNothingIsEverWrittenAndNoGlideIsStarted) {
    SettingsStore settings;
    const std::shared_ptr<const Settings> before = settings.in_force();
    settings.follow_vehicle("Fendt 942");
    settings.follow_vehicle("Valtra T254");
    // The very same value: nothing was published, so no tick sees another set.
    EXPECT_EQ(settings.in_force(), before);
    EXPECT_EQ(settings.document(), SettingsDocument{});
}

TEST(ProfileResolution, TheTelemetryWorkerFollowsTheVehicleFromTheStream) {
    State state;
    SettingsStore settings(document_of(TWO_PROFILES));
    testing::FakeClock clock;
    Monitor monitor(clock);
    testing::FakeTelemetryEndpoint endpoint;
    const std::string header = "HEADER§Speed§VehicleName";
    // A line end after each message stays in the last value.
    endpoint.reads = {header + "BODY§12§Fendt 942\r\n", "BODY§12§Fendt 942\r\nBODY§3§Valtra\r\n",
                      "BODY§3§Case IH 7250\r\n", "BODY§"};
    std::vector<std::pair<std::optional<std::string>, int>> seen;
    endpoint.before_read = [&] {
        seen.emplace_back(in_force(settings), settings.in_force()->peso_pct);
    };
    telemetry_attempt({state, settings, monitor}, endpoint, clock);
    const std::vector<std::pair<std::optional<std::string>, int>> expected = {
        {std::nullopt, 30},    // before the first read
        {std::nullopt, 30},    // the first body is still arriving
        {"Fendt 942", 80},     // ... and has arrived
        {std::nullopt, 30},    // Valtra has no profile
        {"Case IH 7250", 55},  // the last body, then the game goes away
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(in_force(settings), std::nullopt);
    EXPECT_EQ(settings.in_force()->peso_pct, 30);
}

// --- the glide ------------------------------------------------------------------------------

// The wheel held to one side while the vehicle changes between one with a heavy profile and
// one without: the level moves toward the new weight by at most the glide's step a tick.
TEST(ProfileSwitch, TheSpringsWeightGlidesToTheNewVehicle) {
    testing::FakeWheel wheel;
    State state;
    testing::FakeClock clock;
    Monitor monitor(clock, Monitor::Keeping::nothing);
    // Nothing but the spring and the damper, in the general values and in the profile.
    SettingsStore settings(document_of(R"({"use_speed": false, "use_rpm_vib": false,
        "use_engine_off": false, "use_idle_vib": false, "use_stuck_vib": false,
        "use_pitch_weight": false, "use_field_texture": false, "peso_pct": 0,
        "profiles": {"Fendt 942": {"use_speed": false, "use_rpm_vib": false,
        "use_engine_off": false, "use_idle_vib": false, "use_stuck_vib": false,
        "use_pitch_weight": false, "use_field_texture": false, "peso_pct": 100}}})"));
    FfbWorker worker{{state, settings, monitor, clock}, wheel};
    std::ostringstream out;
    ASSERT_TRUE(ffb_start(worker, out));
    wheel.position = 20000;

    std::vector<std::int16_t> levels;
    const auto ticks = [&](int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(0.008);
            ffb_tick(worker.context, *worker.life.device, *worker.tick);
            levels.push_back(wheel.last_level());
        }
    };
    ticks(2);  // the first tick takes the wheel's position as a motion
    const auto steady = [&](int peso) {
        return level_from_force(
            spring_magnitude(20000, peso_from_pct(peso).K, peso_from_pct(peso).MIN_FORCE));
    };
    ASSERT_GT(steady(100) - steady(0), 10 * GLIDE_LEVEL_STEP);

    const std::string header = "HEADER§Speed§VehicleName";
    const auto body = [](const char* vehicle) { return std::string("BODY§20§") + vehicle; };
    testing::FakeTelemetryEndpoint endpoint;
    endpoint.reads = {header + body("Fendt 942"), body("Fendt 942"), body("Valtra T254"),
                      body("Valtra T254"),        body("Fendt 942"), body("Fendt 942")};
    std::deque<int> waits = {25, 125, 125, 125, 125, 125, 125};
    endpoint.before_read = [&] {
        ticks(waits.front());
        waits.pop_front();
    };
    testing::FakeClock telemetry_clock;
    telemetry_attempt({state, settings, monitor}, endpoint, telemetry_clock);
    ticks(125);

    levels.erase(levels.begin(), levels.begin() + 2);
    int changes = 0;
    for (std::size_t i = 1; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(std::abs(levels[i] - levels[i - 1]), GLIDE_LEVEL_STEP);
        changes += levels[i] != levels[i - 1];
    }
    // General, Fendt, Valtra (general), Fendt, and the general values after the game went away:
    // each reached and held.
    std::vector<std::int16_t> held;
    for (std::size_t i = 0; i < levels.size(); ++i)
        if ((i == 0 || levels[i] != levels[i - 1]) && i + 1 < levels.size() &&
            levels[i + 1] == levels[i] && (held.empty() || held.back() != levels[i]))
            held.push_back(levels[i]);
    EXPECT_EQ(held, (std::vector<std::int16_t>{steady(0), steady(100), steady(0), steady(100),
                                               steady(0)}));
    EXPECT_GT(changes, 4 * 10);
}

TEST(ProfileSave, WithoutAVehicleOrForAnotherVehicleNothingIsSaved) {
    SettingsStore settings;
    EXPECT_EQ(settings.save_profile(std::nullopt), ProfileRefusal::no_vehicle);
    settings.follow_vehicle("Fendt 942");
    EXPECT_EQ(settings.save_profile("Valtra T254"), ProfileRefusal::vehicle_changed);
    EXPECT_TRUE(settings.document().profiles.empty());
    EXPECT_EQ(settings.save_profile("Fendt 942\n"), ProfileRefusal::none);
    EXPECT_EQ(in_force(settings), "Fendt 942");
    EXPECT_EQ(settings.delete_profile("Valtra T254"), ProfileRefusal::not_found);
}

// --- changes while a profile is in force ------------------------------------------------------

TEST(ProfileChanges, ATrayMenuChangeWhileAProfileIsInForceLandsInTheProfile) {
    const testing::TempFolder folder("ffb_profiles_");
    const fs::path path = folder / "config.json";
    State state;
    SettingsStore settings(document_of(TWO_PROFILES));
    testing::FakeClock clock;
    Monitor monitor(clock);
    ConfigFile file(path);
    ProgramStatus status;
    WheelTasks tasks;
    PlayerActions actions(
        state, status, tasks, settings, monitor,
        {.save_settings = [&file](const SettingsStore& store) { return file.save(store); },
         .show_enabled = {},
         .autostart_enabled = {},
         .set_autostart = {}});
    const TrayMenu menu =
        build_tray_menu(actions, {.open_url = [](const std::string&) {}, .quit_app = [] {}},
                        {dashboard_url(), dashboard_config_url()});
    const auto item = [&](const std::string& label) -> const MenuItem& {
        for (const MenuItem& i : menu)
            if (i.label == label)
                return i;
        throw std::runtime_error("no item " + label);
    };
    const MenuItem& speed = item("Peso por velocidade (telemetria)");
    const MenuItem& rpm = item("Vibracao por RPM (telemetria)");

    settings.follow_vehicle("Case IH 7250");
    EXPECT_TRUE(speed.checked());
    speed.action();  // off, in the profile of the Case
    rpm.action();
    EXPECT_FALSE(speed.checked());

    Json saved = Json::parse(testing::read_file(path));
    EXPECT_EQ(saved["use_speed"], true);  // the general values as they were
    EXPECT_EQ(saved["use_rpm_vib"], true);
    EXPECT_EQ(saved["profiles"]["Case IH 7250"]["use_speed"], false);
    EXPECT_EQ(saved["profiles"]["Case IH 7250"]["use_rpm_vib"], false);
    EXPECT_EQ(saved["profiles"]["Fendt 942"]["use_rpm_vib"], true);

    // Another vehicle: the menu shows its values, and its change lands in its own profile.
    settings.follow_vehicle("Valtra T254");
    EXPECT_TRUE(speed.checked());
    EXPECT_TRUE(rpm.checked());
    settings.follow_vehicle("Case IH 7250");
    EXPECT_FALSE(speed.checked());
    EXPECT_FALSE(rpm.checked());

    // A restart keeps both.
    SettingsStore restarted(ConfigFile(path).load());
    EXPECT_TRUE(restarted.in_force()->use_speed.on());
    restarted.follow_vehicle("Case IH 7250");
    EXPECT_FALSE(restarted.in_force()->use_speed.on());
    EXPECT_FALSE(restarted.in_force()->use_rpm_vib.on());
}

TEST(ProfileChanges, ADeletedProfileInForceGivesBackTheGeneralValuesGliding) {
    SettingsStore settings(document_of(TWO_PROFILES));
    settings.follow_vehicle("Fendt 942");
    ASSERT_EQ(settings.in_force()->peso_pct, 80);
    const std::uint64_t serial = settings.in_force()->set_serial;
    ASSERT_EQ(settings.delete_profile("Case IH 7250"), ProfileRefusal::none);  // not in force
    EXPECT_EQ(settings.in_force()->set_serial, serial);
    EXPECT_EQ(settings.in_force()->peso_pct, 80);
    ASSERT_EQ(settings.delete_profile("Fendt 942"), ProfileRefusal::none);
    EXPECT_EQ(settings.in_force()->set_serial, serial + 1);  // another set: the tick glides
    EXPECT_EQ(in_force(settings), std::nullopt);
    EXPECT_EQ(settings.in_force()->peso_pct, 30);
    EXPECT_TRUE(settings.in_force()->use_speed.on());
    EXPECT_EQ(settings.document().profiles.size(), 0u);
    // The vehicle goes on without a profile.
    settings.follow_vehicle("Fendt 942");
    EXPECT_EQ(in_force(settings), std::nullopt);
}

TEST(ProfileChanges, SavingForTheVehicleKeepsTheValuesInForceAndTheGeneralOnes) {
    SettingsStore settings(document_of(R"({"peso_pct": 30, "use_engine_off": 0})"));
    settings.follow_vehicle("Fendt 942");
    set(settings, SLIDER_KEYS[0], 60);  // still the general values
    const std::uint64_t serial = settings.in_force()->set_serial;
    ASSERT_EQ(settings.save_profile("Fendt 942"), ProfileRefusal::none);
    EXPECT_EQ(settings.in_force()->set_serial, serial);  // nothing in force changed
    EXPECT_EQ(settings.in_force()->peso_pct, 60);
    EXPECT_EQ(settings.in_force()->use_engine_off.value(), Json(false));  // booleans in a profile
    set(settings, SLIDER_KEYS[0], 80);
    const SettingsDocument saved = settings.document();
    EXPECT_EQ(saved.general.peso_pct, 60);
    EXPECT_EQ(saved.general.use_engine_off.value(), Json(0));  // kept as the file gave it
    ASSERT_EQ(saved.profiles.size(), 1u);
    EXPECT_EQ(saved.profiles[0].name, "Fendt 942");
    EXPECT_EQ(saved.profiles[0].values.peso_pct, 80);
}

}  // namespace
}  // namespace ffb

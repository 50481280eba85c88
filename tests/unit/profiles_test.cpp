// Settings per vehicle: which settings are in force for the vehicle the telemetry names, how
// the profiles live in config.json, and that a change made while a profile is in force, from
// the page or the tray menu, lands in that profile.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/tray_menu.hpp"
#include "dashboard/dashboard_address.hpp"
#include "ffb/force_loop.hpp"
#include "ffb/force_model.hpp"
#include "host/file_replace.hpp"
#include "settings/profiles.hpp"
#include "settings/settings.hpp"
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

std::optional<std::string> in_force(const State& state) {
    return saved_profiles(state).active;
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
        apply_config(state, Json::parse(c.file));
        const Json general = settings_members(state);
        const Json file = config_snapshot(state);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.vehicle ? "vehicle \"" + *step.vehicle + "\"" : "disconnect");
            if (step.vehicle) {
                state.game_connected.store(true);
                state.vehicle_name.store(*step.vehicle);
                follow_vehicle(state);
            } else {
                reset_telemetry(state);
            }
            EXPECT_EQ(in_force(state), step.in_force);
            EXPECT_EQ(state.peso_pct.load(), step.peso);
            // Through the settings file's conversions: the coefficients follow.
            EXPECT_EQ(state.K.load(), peso_from_pct(step.peso).K);
            EXPECT_EQ(state.MIN_FORCE.load(), peso_from_pct(step.peso).MIN_FORCE);
            // The general values are never lost, whoever is in force.
            EXPECT_EQ(saved_profiles(state).general, general);
            if (!step.in_force) {
                EXPECT_EQ(settings_members(state), general);
            }
            // A switch moves values between the cells and the book: the file stays the same,
            // so none is written.
            EXPECT_EQ(config_snapshot(state), file);
        }
    }
}

TEST(ProfileResolution, WithoutProfilesNothingIsEverWrittenAndNoGlideIsStarted) {
    State state;
    const std::uint64_t epoch = state.connection_epoch.close_read();
    state.vehicle_name.store("Fendt 942");
    follow_vehicle(state);
    state.vehicle_name.store("Valtra T254");
    follow_vehicle(state);
    EXPECT_EQ(state.connection_epoch.close_read(), epoch);
    EXPECT_EQ(config_snapshot(state), config_snapshot(State()));
}

TEST(ProfileResolution, TheTelemetryWorkerFollowsTheVehicleFromTheStream) {
    State state;
    apply_config(state, Json::parse(TWO_PROFILES));
    testing::FakeTelemetryEndpoint endpoint;
    const std::string header = "HEADER§Speed§VehicleName";
    // A line end after each message stays in the last value.
    endpoint.reads = {header + "BODY§12§Fendt 942\r\n", "BODY§12§Fendt 942\r\nBODY§3§Valtra\r\n",
                      "BODY§3§Case IH 7250\r\n", "BODY§"};
    std::vector<std::pair<std::optional<std::string>, int>> seen;
    endpoint.before_read = [&] { seen.emplace_back(in_force(state), state.peso_pct.load()); };
    testing::FakeClock clock;
    telemetry_attempt(state, endpoint, clock);
    const std::vector<std::pair<std::optional<std::string>, int>> expected = {
        {std::nullopt, 30},    // before the first read
        {std::nullopt, 30},    // the first body is still arriving
        {"Fendt 942", 80},     // ... and has arrived
        {std::nullopt, 30},    // Valtra has no profile
        {"Case IH 7250", 55},  // the last body, then the game goes away
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(in_force(state), std::nullopt);
    EXPECT_EQ(state.peso_pct.load(), 30);
}

// --- the glide ------------------------------------------------------------------------------

// The wheel held to one side while the vehicle changes between one with a heavy profile and
// one without: the level moves toward the new weight by at most the glide's step a tick.
TEST(ProfileSwitch, TheSpringsWeightGlidesToTheNewVehicle) {
    testing::FakeWheel wheel;
    State state;
    testing::FakeClock clock;
    FfbWorker worker{state, wheel, clock};
    std::ostringstream out;
    // Nothing but the spring and the damper, in the general values and in the profile.
    apply_config(state, Json::parse(R"({"use_speed": false, "use_rpm_vib": false,
        "use_engine_off": false, "use_idle_vib": false, "use_stuck_vib": false,
        "use_pitch_weight": false, "use_field_texture": false, "peso_pct": 0,
        "profiles": {"Fendt 942": {"use_speed": false, "use_rpm_vib": false,
        "use_engine_off": false, "use_idle_vib": false, "use_stuck_vib": false,
        "use_pitch_weight": false, "use_field_texture": false, "peso_pct": 100}}})"));
    ASSERT_TRUE(ffb_start(worker, out));
    wheel.position = 20000;

    std::vector<std::int16_t> levels;
    const auto ticks = [&](int count) {
        for (int i = 0; i < count; ++i) {
            clock.time += 0.008;
            ffb_tick(worker);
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
    telemetry_attempt(state, endpoint, telemetry_clock);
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

// --- the file -------------------------------------------------------------------------------

class ProfileFile : public ::testing::Test {
  protected:
    std::string read() const { return testing::read_file(path_); }
    void write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
    // Drives `vehicle` and saves a profile for it from the values in force.
    static void save_for(State& state, const std::string& vehicle) {
        state.vehicle_name.store(vehicle);
        follow_vehicle(state);
        ASSERT_EQ(save_vehicle_profile(state, std::nullopt), ProfileRefusal::none);
    }

    testing::TempFolder folder_{"ffb_profiles_"};
    fs::path path_ = folder_ / "config.json";
};

std::string lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        if (!text.empty())
            text += TEXT_LINE_END;
        text += line;
    }
    return text;
}

TEST_F(ProfileFile, ProfilesAreWrittenAfterTheEighteenWithTheSameWriter) {
    State state;
    store_slider(state, SLIDER_KEYS[0], 40);
    save_for(state, "Fendt 942");
    store_slider(state, SLIDER_KEYS[0], 80);  // lands in the profile
    save_config(state, path_);
    EXPECT_EQ(read(), lines({
                          "{",
                          "  \"use_speed\": true,",
                          "  \"use_rpm_vib\": true,",
                          "  \"use_engine_off\": true,",
                          "  \"use_idle_vib\": true,",
                          "  \"use_stuck_vib\": true,",
                          "  \"use_pitch_weight\": true,",
                          "  \"use_field_texture\": true,",
                          "  \"peso_pct\": 40,",
                          "  \"retorno_pct\": 86,",
                          "  \"ev_ligar\": 10,",
                          "  \"ev_desligar\": 10,",
                          "  \"ev_marcha\": 5,",
                          "  \"ev_engate\": 25,",
                          "  \"ev_desengate\": 25,",
                          "  \"ev_frenagem\": 5,",
                          "  \"ev_freio_motor\": 5,",
                          "  \"ev_aceleracao\": 5,",
                          "  \"ev_desaceleracao\": 5,",
                          "  \"profiles\": {",
                          "    \"Fendt 942\": {",
                          "      \"use_speed\": true,",
                          "      \"use_rpm_vib\": true,",
                          "      \"use_engine_off\": true,",
                          "      \"use_idle_vib\": true,",
                          "      \"use_stuck_vib\": true,",
                          "      \"use_pitch_weight\": true,",
                          "      \"use_field_texture\": true,",
                          "      \"peso_pct\": 80,",
                          "      \"retorno_pct\": 86,",
                          "      \"ev_ligar\": 10,",
                          "      \"ev_desligar\": 10,",
                          "      \"ev_marcha\": 5,",
                          "      \"ev_engate\": 25,",
                          "      \"ev_desengate\": 25,",
                          "      \"ev_frenagem\": 5,",
                          "      \"ev_freio_motor\": 5,",
                          "      \"ev_aceleracao\": 5,",
                          "      \"ev_desaceleracao\": 5",
                          "    }",
                          "  }",
                          "}",
                      }));
}

TEST_F(ProfileFile, NamesWithAnyCharactersGoOutEscapedAndComeBackTheSame) {
    const std::vector<std::string> names = {
        "Trator S\xc3\xa3o Jo\xc3\xa3o",                             // ã
        "\xd0\x9a\xd0\xb8\xd1\x80\xd0\xbe\xd0\xb2\xd0\xb5\xd1\x86",  // Кировец
        "\xf0\x9f\x9a\x9c Fendt",                                    // a tractor beyond U+FFFF
        "Aspas \" barra \\ tab\tfim",
        "\xe5\xb1\xb1\xe5\x8f\xa3",  // 山口
    };
    State state;
    int peso = 20;
    for (const std::string& name : names) {
        save_for(state, name);
        store_slider(state, SLIDER_KEYS[0], peso++);
    }
    state.vehicle_name.store("");
    follow_vehicle(state);
    save_config(state, path_);

    const std::string text = read();
    for (const char c : text)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    EXPECT_NE(text.find(R"("Trator S\u00e3o Jo\u00e3o": {)"), std::string::npos);
    EXPECT_NE(text.find(R"("\ud83d\ude9c Fendt": {)"), std::string::npos);
    EXPECT_NE(text.find(R"("Aspas \" barra \\ tab\tfim": {)"), std::string::npos);

    State reloaded;
    load_config(reloaded, path_);
    const SavedProfiles saved = saved_profiles(reloaded);
    ASSERT_EQ(saved.profiles.size(), names.size());
    peso = 20;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(saved.profiles.contains(name));
        EXPECT_EQ(saved.profiles[name]["peso_pct"], peso++);
    }
    EXPECT_EQ(config_snapshot(reloaded), config_snapshot(state));
    // And the names are found again when the vehicle comes back.
    reloaded.vehicle_name.store(names[2]);
    follow_vehicle(reloaded);
    EXPECT_EQ(in_force(reloaded), names[2]);
    EXPECT_EQ(reloaded.peso_pct.load(), 22);
}

TEST_F(ProfileFile, AFileOfTheEighteenLoadsAndIsWrittenBackByteForByte) {
    const std::string old = lines({
        "{",
        "  \"use_speed\": false,",
        "  \"use_rpm_vib\": true,",
        "  \"use_engine_off\": 0,",
        "  \"use_idle_vib\": true,",
        "  \"use_stuck_vib\": true,",
        "  \"use_pitch_weight\": true,",
        "  \"use_field_texture\": true,",
        "  \"peso_pct\": 42,",
        "  \"retorno_pct\": 70,",
        "  \"ev_ligar\": 10,",
        "  \"ev_desligar\": 11,",
        "  \"ev_marcha\": 5,",
        "  \"ev_engate\": 25,",
        "  \"ev_desengate\": 25,",
        "  \"ev_frenagem\": 5,",
        "  \"ev_freio_motor\": 5,",
        "  \"ev_aceleracao\": 5,",
        "  \"ev_desaceleracao\": 99",
        "}",
    });
    write(old);
    State state;
    load_config(state, path_);
    EXPECT_EQ(state.peso_pct.load(), 42);
    save_config(state, path_);
    EXPECT_EQ(read(), old);

    // A profile made and deleted again leaves the player's file as it was.
    save_for(state, "Fendt 942");
    store_slider(state, SLIDER_KEYS[0], 90);
    save_config(state, path_);
    // The 18 stand first, unchanged, for an older copy of the program.
    EXPECT_EQ(read().substr(0, old.size() - 1 - TEXT_LINE_END.size()),
              old.substr(0, old.size() - 1 - TEXT_LINE_END.size()));
    ASSERT_EQ(delete_profile(state, "Fendt 942"), ProfileRefusal::none);
    save_config(state, path_);
    EXPECT_EQ(read(), old);
    EXPECT_EQ(state.peso_pct.load(), 42);
}

TEST_F(ProfileFile, ABrokenProfilesMemberIsIgnoredWithoutTouchingTheEighteen) {
    for (const char* member : {"5", "null", "true", R"("Fendt 942")", R"([{"peso_pct": 80}])"}) {
        SCOPED_TRACE(member);
        write(std::string(R"({"peso_pct": 40, "use_speed": false, "profiles": )") + member + "}");
        State state;
        load_config(state, path_);
        EXPECT_EQ(state.peso_pct.load(), 40);
        EXPECT_FALSE(state.use_speed.on());
        EXPECT_TRUE(saved_profiles(state).profiles.empty());
        save_config(state, path_);
        EXPECT_FALSE(Json::parse(read()).contains("profiles"));
    }
}

TEST(ProfileValues, AnEmptyProfileHoldsTheStartValuesOfTheRegistry) {
    EXPECT_EQ(profile_values_from_json(Json::object()), settings_members(State()));
    EXPECT_EQ(profile_values_from_json(Json(5)), settings_members(State()));
}

TEST_F(ProfileFile, AHandEditedProfileKeepsEachBadValuesDefault) {
    write(R"({"peso_pct": 40, "profiles": {
        "": {"peso_pct": 1}, "   ": {"peso_pct": 2}, "Sem valores": 5, "Lista": [1],
        "Trator ": {"peso_pct": "77", "retorno_pct": 57.9, "ev_ligar": 150, "ev_marcha": "x",
                    "ev_engate": null, "use_speed": 0, "use_rpm_vib": false, "enabled": false,
                    "outro": 1},
        "Trator": {"peso_pct": 3}}})");
    State state;
    load_config(state, path_);
    EXPECT_EQ(state.peso_pct.load(), 40);
    const SavedProfiles saved = saved_profiles(state);
    ASSERT_EQ(saved.profiles.size(), 1u);
    // The name without its trailing space; the later entry of the same name is dropped.
    const Json& values = saved.profiles.at("Trator");
    Json expected = settings_members(State());
    expected["peso_pct"] = 77;
    expected["retorno_pct"] = 57;
    expected["ev_ligar"] = 100;
    expected["use_rpm_vib"] = false;
    EXPECT_EQ(values, expected);  // ev_marcha, ev_engate and use_speed: their defaults
}

TEST_F(ProfileFile, AtMostFiveHundredProfilesAndNamesOfAtMostTwoHundredCharacters) {
    // The largest file there can be: every name 200 characters beyond U+FFFF, each written as
    // a surrogate pair.
    std::string tractors;
    for (int i = 0; i < 198; ++i)
        tractors += "\xf0\x9f\x9a\x9c";
    Json profiles = Json::object();
    for (int i = 0; i < 501; ++i) {
        std::string name = tractors;
        name += static_cast<char>('A' + i / 26);
        name += static_cast<char>('a' + i % 26);
        ASSERT_EQ(character_count(name), 200u);
        profiles[name] = Json::object({{"peso_pct", i % 101}});
    }
    Json document = Json::object();
    document["peso_pct"] = 40;
    document["profiles"] = profiles;
    write(document.dump());
    State state;
    load_config(state, path_);
    EXPECT_EQ(saved_profiles(state).profiles.size(), MAX_PROFILES);  // the first 500

    save_config(state, path_);
    EXPECT_GT(read().size(), 1024u * 1024u);
    EXPECT_LE(read().size(), MAX_SETTINGS_SIZE / 2);
    State reloaded;
    load_config(reloaded, path_);
    EXPECT_EQ(config_snapshot(reloaded), config_snapshot(state));

    // A 501st is refused; the 500 can still be saved again.
    reloaded.vehicle_name.store("Valtra T254");
    follow_vehicle(reloaded);
    EXPECT_EQ(save_vehicle_profile(reloaded, std::nullopt), ProfileRefusal::too_many);
    EXPECT_EQ(in_force(reloaded), std::nullopt);
    const std::string first = saved_profiles(reloaded).profiles.begin().key();
    reloaded.vehicle_name.store(first);
    follow_vehicle(reloaded);
    EXPECT_EQ(save_vehicle_profile(reloaded, std::nullopt), ProfileRefusal::none);

    // 200 characters are a name; 201 are not, from the telemetry or from the file.
    State fresh;
    const std::string two_hundred(200, 'x');
    fresh.vehicle_name.store(two_hundred + "x");
    EXPECT_EQ(save_vehicle_profile(fresh, std::nullopt), ProfileRefusal::name_too_long);
    fresh.vehicle_name.store(two_hundred + "  ");
    EXPECT_EQ(save_vehicle_profile(fresh, std::nullopt), ProfileRefusal::none);
    EXPECT_EQ(in_force(fresh), two_hundred);
    write(R"({"profiles": {")" + two_hundred + R"(y": {}, ")" + two_hundred + R"(": {}}})");
    State from_file;
    load_config(from_file, path_);
    EXPECT_EQ(saved_profiles(from_file).profiles.size(), 1u);
    EXPECT_TRUE(saved_profiles(from_file).profiles.contains(two_hundred));
}

TEST(ProfileSave, WithoutAVehicleOrForAnotherVehicleNothingIsSaved) {
    State state;
    EXPECT_EQ(save_vehicle_profile(state, std::nullopt), ProfileRefusal::no_vehicle);
    state.vehicle_name.store("Fendt 942");
    EXPECT_EQ(save_vehicle_profile(state, "Valtra T254"), ProfileRefusal::vehicle_changed);
    EXPECT_TRUE(saved_profiles(state).profiles.empty());
    EXPECT_EQ(save_vehicle_profile(state, "Fendt 942\n"), ProfileRefusal::none);
    EXPECT_EQ(in_force(state), "Fendt 942");
    EXPECT_EQ(delete_profile(state, "Valtra T254"), ProfileRefusal::not_found);
}

// --- changes while a profile is in force ------------------------------------------------------

TEST_F(ProfileFile, ATrayMenuChangeWhileAProfileIsInForceLandsInTheProfile) {
    State state;
    apply_config(state, Json::parse(TWO_PROFILES));
    const TrayMenu menu = build_tray_menu(state,
                                          {.save_config = [&] { save_config(state, path_); },
                                           .set_icon_image = [](IconImage) {},
                                           .open_url = [](const std::string&) {},
                                           .quit_app = [] {}},
                                          {dashboard_url(), dashboard_config_url()});
    const auto item = [&](const std::string& label) -> const MenuItem& {
        for (const MenuItem& i : menu)
            if (i.label == label)
                return i;
        throw std::runtime_error("no item " + label);
    };
    const MenuItem& speed = item("Peso por velocidade (telemetria)");
    const MenuItem& rpm = item("Vibracao por RPM (telemetria)");

    state.vehicle_name.store("Case IH 7250");
    follow_vehicle(state);
    EXPECT_TRUE(speed.checked());
    speed.action();  // off, in the profile of the Case
    rpm.action();
    EXPECT_FALSE(speed.checked());

    Json saved = Json::parse(read());
    EXPECT_EQ(saved["use_speed"], true);  // the general values as they were
    EXPECT_EQ(saved["use_rpm_vib"], true);
    EXPECT_EQ(saved["profiles"]["Case IH 7250"]["use_speed"], false);
    EXPECT_EQ(saved["profiles"]["Case IH 7250"]["use_rpm_vib"], false);
    EXPECT_EQ(saved["profiles"]["Fendt 942"]["use_rpm_vib"], true);

    // Another vehicle: the menu shows its values, and its change lands in its own profile.
    state.vehicle_name.store("Valtra T254");
    follow_vehicle(state);
    EXPECT_TRUE(speed.checked());
    EXPECT_TRUE(rpm.checked());
    state.vehicle_name.store("Case IH 7250");
    follow_vehicle(state);
    EXPECT_FALSE(speed.checked());
    EXPECT_FALSE(rpm.checked());

    // A restart keeps both.
    State restarted;
    load_config(restarted, path_);
    EXPECT_TRUE(restarted.use_speed.on());
    restarted.vehicle_name.store("Case IH 7250");
    follow_vehicle(restarted);
    EXPECT_FALSE(restarted.use_speed.on());
    EXPECT_FALSE(restarted.use_rpm_vib.on());
}

TEST(ProfileChanges, ADeletedProfileInForceGivesBackTheGeneralValuesGliding) {
    State state;
    apply_config(state, Json::parse(TWO_PROFILES));
    state.vehicle_name.store("Fendt 942");
    follow_vehicle(state);
    ASSERT_EQ(state.peso_pct.load(), 80);
    const std::uint64_t epoch = state.connection_epoch.close_read();
    ASSERT_EQ(delete_profile(state, "Case IH 7250"), ProfileRefusal::none);  // not in force
    EXPECT_EQ(state.connection_epoch.close_read(), epoch);
    EXPECT_EQ(state.peso_pct.load(), 80);
    ASSERT_EQ(delete_profile(state, "Fendt 942"), ProfileRefusal::none);
    EXPECT_EQ(state.connection_epoch.close_read(), epoch + 2);  // one group: the glide's window
    EXPECT_EQ(in_force(state), std::nullopt);
    EXPECT_EQ(state.peso_pct.load(), 30);
    EXPECT_TRUE(state.use_speed.on());
    EXPECT_TRUE(saved_profiles(state).profiles.empty());
    // The vehicle goes on without a profile.
    follow_vehicle(state);
    EXPECT_EQ(in_force(state), std::nullopt);
}

TEST(ProfileChanges, SavingForTheVehicleKeepsTheValuesInForceAndTheGeneralOnes) {
    State state;
    apply_config(state, Json::parse(R"({"peso_pct": 30, "use_engine_off": 0})"));
    state.vehicle_name.store("Fendt 942");
    follow_vehicle(state);
    store_slider(state, SLIDER_KEYS[0], 60);  // still the general values
    const std::uint64_t epoch = state.connection_epoch.close_read();
    ASSERT_EQ(save_vehicle_profile(state, "Fendt 942"), ProfileRefusal::none);
    EXPECT_EQ(state.connection_epoch.close_read(), epoch);  // nothing in force changed
    EXPECT_EQ(state.peso_pct.load(), 60);
    EXPECT_EQ(state.use_engine_off.value(), Json(false));  // the profile keeps booleans
    store_slider(state, SLIDER_KEYS[0], 80);
    const SavedProfiles saved = saved_profiles(state);
    EXPECT_EQ(saved.general["peso_pct"], 60);
    EXPECT_EQ(saved.general["use_engine_off"], 0);  // kept as the file gave it
    EXPECT_EQ(saved.profiles["Fendt 942"]["peso_pct"], 80);
}

}  // namespace
}  // namespace ffb

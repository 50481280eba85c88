#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "dashboard/dashboard_handler.hpp"
#include "dashboard/force_payload.hpp"
#include "dashboard/payloads.hpp"
#include "settings/settings_file.hpp"
#include "tests/support/dashboard_fixture.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/temp_folder.hpp"
#include "text/json_writer.hpp"

namespace ffb {
namespace {

class Handler : public testing::DashboardFixture {
  protected:
    std::string config_json() { return write_json_line(get_config_payload(state_, in_force())); }
    std::string wheels_json() { return write_json_line(get_wheels_payload(status_, in_force())); }
    void set_general(const std::function<void(SettingValues&)>& edit) { settings().change(edit); }
    bool noted(const std::string& text) {
        const std::vector<JournalEvent> events = monitor_.journal().events();
        return std::any_of(events.begin(), events.end(),
                           [&](const JournalEvent& event) { return event.text == text; });
    }
};

TEST_F(Handler, GetRoutesByTheWholeRawTarget) {
    struct Case {
        const char* target;
        const char* kind;
    };
    for (const Case c :
         {Case{"/state", "state"}, Case{"/config", "config"}, Case{"/", "page"},
          Case{"/?config=1", "page"}, Case{"/state?x=1", "page"}, Case{"/config/", "page"},
          Case{"/favicon.ico", "page"}, Case{"/STATE", "page"}, Case{"/%73tate", "page"},
          // The whole address, as sent to a proxy, names the same routes.
          Case{"http://127.0.0.1:8787/state", "state"},
          Case{"HTTP://LocalHost:8787/config", "config"}, Case{"http://127.0.0.1:8787", "page"},
          Case{"http://127.0.0.1:8787?config=1", "page"}}) {
        SCOPED_TRACE(c.target);
        const Reply reply = handler().handle(get(c.target));
        EXPECT_EQ(reply.status, 200u);
        if (std::string(c.kind) == "page") {
            EXPECT_EQ(reply.content_type, "text/html; charset=utf-8");
            EXPECT_EQ(reply.body, page_.bytes);
        } else {
            EXPECT_EQ(reply.content_type, "application/json");
            EXPECT_EQ(reply.body, c.kind == std::string("state")
                                      ? write_json_line(get_state_payload(state_))
                                      : config_json());
        }
    }
}

TEST_F(Handler, StateAtStartIsTheDocumentedBody) {
    EXPECT_EQ(
        handler().handle(get("/state")).body,
        R"({"speed": 0.0, "rpm": 0.0, "rpm_max": 2400.0, "pitch": 0.0, "wheel_slip": 0.0, )"
        R"("mass": 0.0, "total_mass": 0.0, "is_on_field": false, "engine_started": true, )"
        R"("enabled": true, "gear": 0, "field_id": 0, "vehicle_name": "", "implement_name": "", )"
        R"("cargo_fill_type": "", "cargo_fill_level": 0.0, "cargo_fill_capacity": 0.0, )"
        R"("game_connected": false})");
}

// A game that stops sending while its pipe stays open is told apart from one that drives.
TEST_F(Handler, ConnectionTellsAStalledGame) {
    const auto connection = [this] { return json(handler().handle(get("/connection"))); };
    EXPECT_EQ(connection(), Json::parse(R"({"game_connected": false, "playback": false, )"
                                        R"("telemetry_stalled": false})"));
    state_.game_connected.store(true);
    state_.values_arrived_at.store(clock_.monotonic());
    clock_.advance(TELEMETRY_STALL_SECONDS - 0.1);
    EXPECT_EQ(connection()["telemetry_stalled"], false);
    clock_.advance(0.1);
    EXPECT_EQ(connection()["telemetry_stalled"], true);
    EXPECT_EQ(connection()["game_connected"], true);
    // Gone, it is no longer a stalled game, whatever the last value's time.
    state_.game_connected.store(false);
    EXPECT_EQ(connection()["telemetry_stalled"], false);
}

TEST_F(Handler, StateEscapesTextAndWritesNonFiniteRealsAsNull) {
    state_.vehicle_name.store("Trator S\xc3\xa3o Jo\xc3\xa3o");
    state_.speed.store(std::numeric_limits<double>::infinity());
    state_.gear.store(3);
    const std::string body = handler().handle(get("/state")).body;
    EXPECT_NE(body.find(R"("vehicle_name": "Trator S\u00e3o Jo\u00e3o")"), std::string::npos);
    EXPECT_NE(body.find(R"("speed": null)"), std::string::npos);
    EXPECT_NE(body.find(R"("gear": 3,)"), std::string::npos);
}

TEST_F(Handler, ConfigPayloadHasItsSixMembersInOrder) {
    set_general([](SettingValues& values) { values.use_rpm_vib = SwitchValue(Json(0)); });
    const Json payload = Json::parse(handler().handle(get("/config")).body);
    std::vector<std::string> members;
    for (const auto& member : payload.items())
        members.push_back(member.key());
    EXPECT_EQ(members, (std::vector<std::string>{"toggles", "toggle_labels", "event_intensities",
                                                 "event_intensity_labels", "peso_pct",
                                                 "retorno_pct", "profile", "toggles_on"}));
    std::vector<std::string> toggles;
    for (const auto& member : payload["toggles"].items())
        toggles.push_back(member.key());
    EXPECT_EQ(toggles, std::vector<std::string>(TOGGLE_KEYS.begin(), TOGGLE_KEYS.end()));
    EXPECT_EQ(payload["toggles"]["use_rpm_vib"], 0);
    // Its truth, which the page shows, is the program's: a hand-edited 0 is off.
    EXPECT_EQ(payload["toggles_on"]["use_rpm_vib"], false);
    EXPECT_EQ(payload["toggles_on"]["use_speed"], true);
    EXPECT_EQ(payload["toggles_on"].size(), payload["toggles"].size());
    EXPECT_EQ(payload["toggle_labels"]["use_pitch_weight"],
              "Peso por inclinacao / risco de empinar");
    EXPECT_EQ(payload["event_intensities"].size(), 9u);
    EXPECT_EQ(payload["event_intensities"]["ev_engate"], 25);
    EXPECT_EQ(payload["event_intensity_labels"]["ev_freio_motor"], "Freio motor");
    EXPECT_EQ(payload["peso_pct"], 15);
    EXPECT_EQ(payload["retorno_pct"], 86);
}

TEST_F(Handler, WithoutThePageFileOnlyThePageIsNotFound) {
    page_ = {Page::Found::missing, ""};
    const Reply page = handler().handle(get("/"));
    EXPECT_EQ(page.status, 404u);
    EXPECT_EQ(page.content_type, "");
    EXPECT_EQ(page.body, "");
    EXPECT_EQ(handler().handle(get("/state")).status, 200u);
    EXPECT_EQ(handler().handle(get("/config")).status, 200u);
}

TEST_F(Handler, PostsThatChangeNothingStillAnswerTheConfigPayload) {
    for (const Request& request :
         {post("/toggle", ""), post("/toggle", "not json"), post("/toggle", "[1, 2]"),
          post("/toggle", R"({"key": "peso_pct"})"), post("/toggle", R"({"key": ["use_speed"]})"),
          post("/toggle", R"({"key": "USE_SPEED"})"),
          post("/set_slider", R"({"key": "enabled", "value": 5})"),
          post("/set_slider", R"({"key": "ev_marcha", "value": "40.5"})"),
          post("/set_slider", R"({"key": "ev_marcha", "value": null})"),
          post("/set_slider", R"({"key": "ev_marcha"})"),
          post("/set_slider", R"({"key": "ev_marcha", "value": 1e400})"),
          post("/set_slider", R"({"key": "ev_marcha", "value": [3]})")}) {
        SCOPED_TRACE(request.body);
        const std::string before = config_json();
        const Reply reply = handler().handle(request);
        EXPECT_EQ(reply.status, 200u);
        EXPECT_EQ(reply.content_type, "application/json");
        EXPECT_EQ(reply.body, before);
        EXPECT_FALSE(saved());
        EXPECT_TRUE(icon_.empty());
    }
}

TEST_F(Handler, ToggleOfEnabledRecoloursAndNeverSaves) {
    const Reply off = handler().handle(post("/toggle", R"({"key": "enabled"})"));
    EXPECT_FALSE(state_.enabled.load());
    EXPECT_NE(off.body.find(R"("enabled": false)"), std::string::npos);
    handler().handle(post("/toggle", R"({"key": "enabled"})"));
    EXPECT_TRUE(state_.enabled.load());
    EXPECT_EQ(icon_, (std::vector<bool>{false, true}));
    EXPECT_FALSE(saved());
}

TEST_F(Handler, ToggleOfAnEffectFlipsItAndSaves) {
    set_general([](SettingValues& values) { values.use_field_texture = SwitchValue(Json(0)); });
    const Reply reply = handler().handle(post("/toggle", R"({"key": "use_field_texture"})"));
    EXPECT_TRUE(in_force().use_field_texture.on());
    EXPECT_NE(reply.body.find(R"("use_field_texture": true)"), std::string::npos);
    handler().handle(post("/toggle", R"({"key": "use_speed"})"));
    EXPECT_FALSE(in_force().use_speed.on());
    EXPECT_EQ(saves_.size(), 2u);
    EXPECT_FALSE(reloaded().general.use_speed.on());
    EXPECT_TRUE(reloaded().general.use_field_texture.on());
    EXPECT_TRUE(icon_.empty());
}

// A way back to a known state: the switch takes the value asked for, whatever it held, so a flip
// from the tray in between cannot turn the reset around.
TEST_F(Handler, ToggleWithAValueSetsTheSwitchToIt) {
    for (const bool value : {false, false, true}) {
        const Json body{{"key", "use_rpm_vib"}, {"value", value}};
        EXPECT_EQ(json(handle(post("/toggle", body.dump())))["toggles"]["use_rpm_vib"], value);
        EXPECT_EQ(reloaded().general.use_rpm_vib.on(), value);
    }
    EXPECT_EQ(saves_.size(), 3u);
    EXPECT_TRUE(noted("Vibracao por RPM desligado"));
    EXPECT_TRUE(noted("Vibracao por RPM ligado"));
    // Anything but a boolean changes nothing.
    saves_.clear();
    for (const char* value : {"1", R"("false")", "null", "[]"}) {
        const std::string body = std::string(R"({"key": "use_rpm_vib", "value": )") + value + "}";
        EXPECT_EQ(handle(post("/toggle", body)).status, 200u) << value;
        EXPECT_TRUE(in_force().use_rpm_vib.on()) << value;
    }
    EXPECT_FALSE(saved());
}

// Every value of the set in force goes back to its start value; the other sets, the profile
// itself and the wheel's own settings stay.
TEST_F(Handler, ResetPutsTheSetInForceBackToItsStartValues) {
    start_with(R"({"peso_pct": 30, "use_speed": false, "ev_marcha": 70, )"
               R"("profiles": {"Fendt": {"peso_pct": 40, "use_idle_vib": false, "ev_ligar": 0}}, )"
               R"("wheel_settings": {"030000006d0400004ec2000000000000": {"min_force": 12}}})");
    drive("Fendt");
    const Json reply = json(handle(page_post("/reset", R"({"profile": "Fendt"})")));
    EXPECT_EQ(reply, Json::parse(config_json()));
    EXPECT_EQ(reply["profile"], "Fendt");
    const SettingsDocument after = reloaded();
    ASSERT_EQ(after.profiles.size(), 1u);
    EXPECT_EQ(after.profiles[0].values, SettingValues{});
    EXPECT_EQ(after.general.peso_pct, 30);
    EXPECT_FALSE(after.general.use_speed.on());
    EXPECT_EQ(after.wheel_settings.begin()->second.response.min_force, 12);
    EXPECT_TRUE(noted("Valores iniciais restaurados no perfil de Fendt"));

    drive("");
    handle(page_post("/reset", R"({"profile": null})"));
    EXPECT_EQ(reloaded().general, SettingValues{});
    EXPECT_EQ(reloaded().profiles.size(), 1u);
    EXPECT_TRUE(noted("Valores iniciais restaurados nos valores gerais"));
    EXPECT_EQ(saves_.size(), 2u);
}

TEST_F(Handler, SetSliderConvertsClampsRecomputesAndSaves) {
    struct Case {
        const char* body;
        const char* key;
        int stored;
    };
    for (const Case c : {Case{R"({"key": "ev_marcha", "value": -3})", "ev_marcha", 0},
                         Case{R"({"key": "ev_marcha", "value": 57.9})", "ev_marcha", 57},
                         Case{R"({"key": "ev_marcha", "value": true})", "ev_marcha", 1},
                         Case{R"({"key": "ev_marcha", "value": " 40 "})", "ev_marcha", 40},
                         Case{R"({"value": 250, "key": "peso_pct"})", "peso_pct", 100},
                         Case{R"({"key": "retorno_pct", "value": 0})", "retorno_pct", 0}}) {
        SCOPED_TRACE(c.body);
        saves_.clear();
        const Reply reply = handler().handle(post("/set_slider", c.body));
        EXPECT_EQ(reply.body, config_json());
        EXPECT_EQ(config_snapshot(settings().document())[c.key], c.stored);
        ASSERT_EQ(saves_.size(), 1u);
        EXPECT_EQ(config_snapshot(reloaded())[c.key], c.stored);
    }
    EXPECT_DOUBLE_EQ(in_force().K, 0.28);
    EXPECT_DOUBLE_EQ(in_force().MIN_FORCE, 0.2);
    EXPECT_DOUBLE_EQ(in_force().K_VEL, 0.18);
}

TEST_F(Handler, SetSliderToItsCurrentValueStillRewritesTheFile) {
    handler().handle(post("/set_slider", R"({"key": "ev_ligar", "value": 10})"));
    EXPECT_TRUE(saved());
}

TEST_F(Handler, WheelsListsTheQualifyingWheelsAndTheChoice) {
    EXPECT_EQ(handler().handle(get("/wheels")).body,
              R"({"status": "searching", "current": null, "wheels": [], "choice": null, )"
              R"("chosen": null, "in_use": null})");
    status_.wheel_state.store({WheelStatus::in_use,
                               {"G29", "030000006d0400004ec2000000000000"},
                               {{"G29", "030000006d0400004ec2000000000000"},
                                {"T300", "030000004f04000066b6000000000000"}}});
    EXPECT_EQ(handler().handle(get("/wheels")).body,
              R"({"status": "in_use", "current": {"name": "G29", "guid": )"
              R"("030000006d0400004ec2000000000000"}, "wheels": [{"name": "G29", "guid": )"
              R"("030000006d0400004ec2000000000000"}, {"name": "T300", "guid": )"
              R"("030000004f04000066b6000000000000"}], "choice": null, "chosen": 0, "in_use": 0})");

    // The page marks the rows the program names: the choice's by its GUID, else its name as
    // shown, and the wheel in use.
    struct Case {
        WheelIdentity choice;
        Json chosen;
    };
    for (const Case& c : {Case{{"T300", "030000004f04000066b6000000000000"}, 1},
                          Case{{"T300", "0300000000000000000000000000ffff"}, 1},
                          Case{{"G920", "0300000000000000000000000000ffff"}, nullptr}}) {
        SCOPED_TRACE(c.choice.guid);
        settings().choose_wheel(c.choice);
        const Json wheels = json(handle(get("/wheels")));
        EXPECT_EQ(wheels["chosen"], c.chosen);
        EXPECT_EQ(wheels["in_use"], 0);
    }
    status_.wheel_state.store({WheelStatus::lost, {"G29", "030000006d0400004ec2000000000000"}, {}});
    EXPECT_EQ(json(handle(get("/wheels")))["in_use"], nullptr);
}

TEST_F(Handler, PostWheelChoosesAListedWheelOrTheFirstAndSaves) {
    const WheelIdentity t300{"T300", "030000004f04000066b6000000000000"};
    status_.wheel_state.store({WheelStatus::in_use, {}, {t300}});
    // Unlisted, broken or absent choices change nothing and save nothing.
    for (const char* body :
         {"{}", R"({"wheel": "T300"})",
          R"({"wheel": {"name": "G29", "guid": "030000006d0400004ec2000000000000"}})",
          R"({"wheel": {"name": "T300"}})"}) {
        SCOPED_TRACE(body);
        const Reply reply = handler().handle(post("/wheel", body));
        EXPECT_EQ(reply.status, 200u);
        EXPECT_EQ(reply.body, wheels_json());
        EXPECT_EQ(in_force().wheel, std::nullopt);
        EXPECT_FALSE(saved());
    }
    const Reply chosen = handler().handle(post(
        "/wheel", R"({"wheel": {"name": "T300", "guid": "030000004f04000066b6000000000000"}})"));
    EXPECT_EQ(in_force().wheel, t300);
    EXPECT_NE(chosen.body.find(R"("choice": {"name": "T300")"), std::string::npos);
    EXPECT_EQ(reloaded().wheel, t300);

    handler().handle(post("/wheel", R"({"wheel": null})"));
    EXPECT_EQ(in_force().wheel, std::nullopt);
    EXPECT_EQ(saves_.back().size(), 18u);
}

// The page sends back the name it was shown, where a device's stray bytes are U+FFFD.
TEST_F(Handler, AWheelWhoseNameIsNotUtf8CanBeChosenAsThePageShowsIt) {
    const WheelIdentity odd{"Volante \xff", "030000004f04000066b6000000000000"};
    const WheelIdentity other{"Caixa \xfe\xfe", "030000006d0400004ec2000000000000"};
    status_.wheel_state.store({WheelStatus::in_use, {}, {odd, other}});
    const struct {
        const char* body;
        WheelIdentity chosen;
    } cases[] = {
        {R"({"wheel": {"name": "Volante \ufffd", "guid": "030000004f04000066b6000000000000"}})",
         odd},
        // A GUID no longer listed: the name as shown still finds the wheel.
        {R"({"wheel": {"name": "Caixa \ufffd\ufffd", "guid": "0300000000000000000000000000ffff"}})",
         other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        handler().handle(post("/wheel", c.body));
        EXPECT_EQ(in_force().wheel, c.chosen);
    }
}

// 150 ms after the game switched vehicles, a click meant for the first vehicle's switch
// flipped the second's while the page still showed the first.
TEST_F(Handler, AChangeForASetNoLongerInForceIsRefusedAndChangesNothing) {
    start_with(R"({"peso_pct": 30, "profiles": {"Fendt": {"peso_pct": 40}, )"
               R"("Valtra": {"peso_pct": 60}}})");
    drive("Valtra");
    const SettingsDocument before = settings().document();
    for (const char* profile : {R"("Fendt")", "null"}) {
        const std::string named = std::string(R"("profile": )") + profile + "}";
        for (const Request& request :
             {page_post("/toggle", R"({"key": "use_speed", )" + named),
              page_post("/toggle", R"({"key": "use_speed", "value": false, )" + named),
              page_post("/set_slider", R"({"key": "peso_pct", "value": 5, )" + named),
              page_post("/reset", "{" + named)}) {
            SCOPED_TRACE(request.target + " " + request.body);
            const Reply reply = handle(request);
            EXPECT_EQ(reply.status, 409u);
            const Json payload = json(reply);
            EXPECT_EQ(payload["error"], "O veiculo mudou: confira os valores e tente de novo");
            // What is in force now, for the page to show.
            EXPECT_EQ(payload["profile"], "Valtra");
            EXPECT_EQ(payload["peso_pct"], 60);
        }
    }
    EXPECT_EQ(settings().document(), before);
    EXPECT_FALSE(saved());

    // The set in force named, or none named (scripts, the tray): the change is made there.
    const Json named = json(handle(
        page_post("/set_slider", R"({"key": "peso_pct", "value": 61, "profile": "Valtra"})")));
    EXPECT_EQ(named["profile"], "Valtra");
    EXPECT_EQ(named["peso_pct"], 61);
    handle(post("/toggle", R"({"key": "use_speed"})"));
    EXPECT_FALSE(in_force().use_speed.on());
    drive("John Deere");
    EXPECT_EQ(
        json(handle(page_post("/set_slider",
                              R"({"key": "peso_pct", "value": 31, "profile": null})")))["profile"],
        nullptr);
    EXPECT_EQ(settings().document().general.peso_pct, 31);
    EXPECT_EQ(settings().document().profiles[1].values.peso_pct, 61);
    EXPECT_EQ(settings().document().profiles[0].values.peso_pct, 40);
}

// Under a flood of vehicle switches, 0.9 % of /config replies mixed two sets and 0.7 % of the
// changes landed in neither. Each set here has a mark of its own (its return percentage) and
// takes gear strengths from a range of its own, so a reply or a change that mixes them shows.
TEST(ProfileFlood, NoReplyMixesTwoSetsAndNoChangeLandsInAnother) {
    struct Set {
        SetName name;
        int mark;
        int low;  // ev_marcha stays within low..low+29
    };
    const Set sets[] = {{"A", 11, 0}, {"B", 22, 35}, {std::nullopt, 33, 70}};
    State state;
    SettingsStore settings(document_from_config(Json::parse(
        R"({"retorno_pct": 33, "ev_marcha": 70, "profiles": {)"
        R"("A": {"retorno_pct": 11, "ev_marcha": 0}, "B": {"retorno_pct": 22, "ev_marcha": 35}}})")));
    testing::FakeClock clock;
    Monitor monitor(clock, Monitor::Keeping::nothing);
    ProgramStatus status;
    WheelTasks tasks;
    PlayerActions actions(state, status, tasks, settings, monitor, {});
    const DashboardHandler handler({.actions = &actions, .read_page = [] { return Page{}; }}, 8787);
    const auto request = [](std::string target, std::string body) {
        Request r;
        r.method = body.empty() ? "GET" : "POST";
        r.target = std::move(target);
        r.host = "127.0.0.1:8787";
        r.content_length = body.size();
        r.body = std::move(body);
        return r;
    };
    // Whether a payload is wholly one set's.
    const auto whole = [&sets](const Json& payload) {
        return std::any_of(std::begin(sets), std::end(sets), [&payload](const Set& set) {
            const int marcha = payload["event_intensities"]["ev_marcha"];
            return payload["profile"] == (set.name ? Json(*set.name) : Json(nullptr)) &&
                   payload["retorno_pct"] == set.mark && marcha >= set.low && marcha < set.low + 30;
        });
    };

    std::atomic<bool> flooding{true};
    std::atomic<int> mixed{0};
    std::atomic<int> misplaced{0};
    std::vector<std::thread> threads;
    std::vector<int> last(std::size(sets), -1);
    std::atomic<int> accepted[std::size(sets)] = {0, 0, 0};
    std::atomic<int> reads{0};
    for (std::size_t i = 0; i < std::size(sets); ++i) {
        threads.emplace_back([&, i] {
            const Set& set = sets[i];
            for (int n = 0; flooding; ++n) {
                const int value = set.low + n % 30;
                Json body = {{"key", "ev_marcha"}, {"value", value}};
                body["profile"] = set.name ? Json(*set.name) : Json(nullptr);
                const Reply reply = handler.handle(request("/set_slider", body.dump()));
                const Json payload = Json::parse(reply.body);
                mixed += whole(payload) ? 0 : 1;
                if (reply.status == 200) {
                    misplaced += payload["profile"] == body["profile"] &&
                                         payload["event_intensities"]["ev_marcha"] == value
                                     ? 0
                                     : 1;
                    last[i] = value;
                    ++accepted[i];
                }
            }
        });
    }
    threads.emplace_back([&] {
        for (; flooding; ++reads)
            mixed += whole(Json::parse(handler.handle(request("/config", "")).body)) ? 0 : 1;
    });
    // On until every set has taken many changes, whatever the threads' luck.
    const auto enough = [&] {
        return reads > 1000 && std::all_of(std::begin(accepted), std::end(accepted),
                                           [](const std::atomic<int>& n) { return n > 200; });
    };
    for (int n = 0; n < 30000 || (!enough() && n < 50'000'000); ++n)
        settings.follow_vehicle(n % 3 == 2 ? "" : *sets[n % 3].name);
    flooding = false;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(enough());

    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(misplaced, 0);
    const SettingsDocument document = settings.document();
    const int in_file[] = {document.profiles[0].values.ev_marcha,
                           document.profiles[1].values.ev_marcha, document.general.ev_marcha};
    for (std::size_t i = 0; i < std::size(sets); ++i) {
        SCOPED_TRACE(sets[i].mark);
        // Each set holds the last change accepted for it: none was lost or went elsewhere.
        EXPECT_EQ(in_file[i], last[i]);
    }
}

// An unreadable config.json kept aside by a save: the journal says where, and the settings view
// shows it until the player dismisses it.
TEST_F(Handler, AKeptSettingsFileIsToldInTheJournalAndOnThePageUntilDismissed) {
    const testing::TempFolder folder;
    ConfigFile file(folder.write("config.json", "{,"));
    file.load();
    config_file_ = &file;
    start_with("{}");
    const auto notice = [this] { return json(handle(get("/settings_notice")))["notice"]; };
    EXPECT_EQ(notice(), "");
    handle(page_post("/toggle", R"({"key": "use_speed"})"));
    const std::string told = "config.json ilegivel: guardado como config.json.ilegivel";
    const std::vector<JournalEvent> events = monitor_.journal().events();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                            [&told](const JournalEvent& e) { return e.text == told; }));
    // In a player's words: what happened to the settings, where the file went, how to get it
    // back.
    const std::string shown = notice();
    for (const char* part : {"voltou ao valor inicial", "guardado como config.json.ilegivel",
                             "de novo o nome config.json"}) {
        EXPECT_NE(shown.find(part), std::string::npos) << part;
    }
    handle(page_post("/toggle", R"({"key": "use_speed"})"));
    EXPECT_EQ(notice(), shown);

    EXPECT_EQ(json(handle(page_post("/settings_notice/dismiss", "{}")))["notice"], "");
    EXPECT_EQ(notice(), "");
}

TEST_F(Handler, OtherPostPathsReadTheBodyAndAnswerNotFound) {
    for (const char* target : {"/state", "/toggle?x=1", "/set_slider/", "/"}) {
        SCOPED_TRACE(target);
        const Reply reply = handler().handle(post(target, R"({"key": "use_speed"})"));
        EXPECT_EQ(reply.status, 404u);
        EXPECT_EQ(reply.content_type, "");
        EXPECT_EQ(reply.body, "");
    }
    EXPECT_TRUE(in_force().use_speed.on());
    EXPECT_FALSE(saved());
}

// The server chooses its thread by waits_on_files before handle() answers: both must find the
// same route, or a reply read from a file would hold the I/O thread.
TEST_F(Handler, EachRouteAnswersItsOwnMethodAndSaysWhetherItWaitsOnFiles) {
    enum class Kind { json, page, not_found, refused };
    struct Case {
        const char* method;
        const char* target;
        Kind kind;
        bool waits;
    };
    for (const Case c : {
             Case{"GET", "/state", Kind::json, false},
             Case{"GET", "/forces?since=3", Kind::json, false},
             Case{"GET", "/forces?until=3", Kind::refused, false},
             Case{"GET", "/forces/", Kind::page, true},
             Case{"GET", "/profiles", Kind::json, false},
             Case{"GET", "/autostart", Kind::json, true},
             Case{"POST", "/autostart", Kind::json, true},
             Case{"GET", "http://localhost:8787/autostart", Kind::json, true},
             Case{"GET", "/", Kind::page, true},
             // A known path with the other method: a GET is the page, a POST is not found.
             Case{"GET", "/toggle", Kind::page, true},
             Case{"GET", "/wheel_settings/measure", Kind::page, true},
             Case{"POST", "/config", Kind::not_found, false},
             Case{"POST", "/wheels", Kind::not_found, false},
             // Without recordings the program offers none of their routes.
             Case{"GET", "/recordings", Kind::page, true},
             Case{"POST", "/recordings/start", Kind::not_found, false},
         }) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        const Request request = DashboardFixture::request(c.method, c.target);
        EXPECT_EQ(handler().waits_on_files(request), c.waits);
        const Reply reply = handle(request);
        switch (c.kind) {
            case Kind::json:
                EXPECT_EQ(reply.content_type, "application/json");
                break;
            case Kind::page:
                EXPECT_EQ(reply.body, page_.bytes);
                break;
            case Kind::not_found:
                EXPECT_EQ(reply.status, 404u);
                EXPECT_EQ(reply.body, "");
                break;
            case Kind::refused:
                EXPECT_EQ(reply.status, 400u);
                break;
        }
    }
    EXPECT_TRUE(autostart_calls_.empty());
}

TEST_F(Handler, AutostartIsReadFromTheSystemAndSetThere) {
    EXPECT_EQ(handler().handle(get("/autostart")).body, R"({"enabled": false, "error": ""})");
    autostart_ = true;  // changed outside the program: the next read shows it
    EXPECT_EQ(handler().handle(get("/autostart")).body, R"({"enabled": true, "error": ""})");

    const Reply off = handler().handle(post("/autostart", R"({"enabled": false})"));
    EXPECT_EQ(off.status, 200u);
    EXPECT_EQ(off.content_type, "application/json");
    EXPECT_EQ(off.body, R"({"enabled": false, "error": ""})");
    EXPECT_EQ(autostart_calls_, std::vector<bool>{false});
    // Never a key of config.json.
    EXPECT_FALSE(saved());
}

TEST_F(Handler, AFailedAutostartChangeShowsTheErrorAndTheSwitchAsItWas) {
    autostart_error_ = "Nao foi possivel ativar o inicio com o sistema";
    EXPECT_EQ(handler().handle(post("/autostart", R"({"enabled": true})")).body,
              R"({"enabled": false, "error": "Nao foi possivel ativar o inicio com o sistema"})");
    EXPECT_EQ(autostart_calls_, std::vector<bool>{true});
}

TEST_F(Handler, AutostartBodiesWithoutABooleanChangeNothing) {
    for (const char* body : {"", "{}", "[true]", R"({"enabled": 1})", R"({"enabled": "true"})",
                             R"({"key": "enabled"})", "nao e json"}) {
        SCOPED_TRACE(body);
        const Reply reply = handler().handle(post("/autostart", body));
        EXPECT_EQ(reply.status, 200u);
        EXPECT_EQ(reply.body, R"({"enabled": false, "error": ""})");
    }
    EXPECT_TRUE(autostart_calls_.empty());
    // The route is the exact path, as every other.
    EXPECT_EQ(handler().handle(post("/autostart?x=1", R"({"enabled": true})")).status, 404u);
    EXPECT_EQ(handler().handle(get("/autostart/")).content_type, "text/html; charset=utf-8");
    EXPECT_TRUE(autostart_calls_.empty());
}

TEST_F(Handler, RefusesForeignHostsForeignPagesOtherMethodsAndLargeBodies) {
    struct Case {
        Request request;
        unsigned status;
    };
    const auto with = [](Request r, auto change) {
        change(r);
        return r;
    };
    const Request toggle = post("/toggle", R"({"key": "use_speed"})");
    const Case cases[] = {
        {with(get("/"), [](Request& r) { r.method = "PUT"; }), 501},
        {with(get("/"), [](Request& r) { r.method = "HEAD"; }), 501},
        {with(get("/"), [](Request& r) { r.method = "get"; }), 501},
        {with(get("/state"), [](Request& r) { r.host = "evil.example:8787"; }), 403},
        {with(get("/state"), [](Request& r) { r.host = "127.0.0.1"; }), 403},
        {with(get("/state"), [](Request& r) { r.host.reset(); }), 403},
        {with(toggle, [](Request& r) { r.host = "attacker.test"; }), 403},
        {with(toggle, [](Request& r) { r.origin = "http://evil.example"; }), 403},
        {with(toggle, [](Request& r) { r.origin = "null"; }), 403},
        {with(toggle, [](Request& r) { r.origin = "http://localhost:3000"; }), 403},
        {with(toggle, [](Request& r) { r.sec_fetch_site = "cross-site"; }), 403},
        {with(toggle, [](Request& r) { r.content_length = DashboardHandler::MAX_BODY + 1; }), 413},
        // A whole address must name our own host as well.
        {with(toggle, [](Request& r) { r.target = "http://evil.example/toggle"; }), 400},
        {with(toggle, [](Request& r) { r.target = "http://127.0.0.1:8787@evil.example/toggle"; }),
         400},
        {with(toggle, [](Request& r) { r.target = "http://127.0.0.1:9999/toggle"; }), 400},
        {with(toggle, [](Request& r) { r.target = "http://127.0.0.1:8787/toggle"; }), 200},
        // Our own page, another spelling of our host, and tools like curl pass.
        {with(toggle, [](Request& r) { r.origin = "http://127.0.0.1:8787"; }), 200},
        {with(toggle,
              [](Request& r) {
                  r.host = "LocalHost:8787";
                  r.origin = "http://localhost:8787";
                  r.sec_fetch_site = "same-origin";
              }),
         200},
        {with(get("/state"), [](Request& r) { r.origin = "http://evil.example"; }), 200},
        {with(toggle, [](Request& r) { r.content_length = DashboardHandler::MAX_BODY; }), 200},
        // A foreign page must never make the program start with the system.
        {with(post("/autostart", R"({"enabled": true})"),
              [](Request& r) { r.origin = "http://evil.example"; }),
         403},
        {with(post("/autostart", R"({"enabled": true})"),
              [](Request& r) { r.host = "evil.example:8787"; }),
         403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.method + " " + c.request.target + " " +
                     c.request.host.value_or("-") + " " + c.request.origin.value_or("-"));
        const bool before = in_force().use_speed.on();
        const Reply reply = handler().handle(c.request);
        EXPECT_EQ(reply.status, c.status);
        if (c.status != 200) {
            EXPECT_EQ(in_force().use_speed.on(), before);
        } else if (c.request.target.ends_with("/toggle")) {
            EXPECT_NE(in_force().use_speed.on(), before);
        }
    }
    EXPECT_TRUE(autostart_calls_.empty());
}

// The force view's routes, served from a monitor whose record the test fills.
class ForceRoutes : public Handler {
  protected:
    DashboardHandler monitored() { return handler(); }
    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            clock_.advance(0.008);
            monitor_.record_tick({.time = clock_.mono, .pos = i, .sum = 0.25, .enabled = true});
        }
    }
    Json forces(const std::string& target) {
        const Reply reply = monitored().handle(get(target));
        EXPECT_EQ(reply.status, 200u) << target;
        EXPECT_EQ(reply.content_type, "application/json");
        return Json::parse(reply.body);
    }
    std::vector<std::uint64_t> seqs(const Json& payload) {
        std::vector<std::uint64_t> seqs;
        for (const Json& row : payload["samples"])
            seqs.push_back(row[0].get<std::uint64_t>());
        return seqs;
    }
};

TEST_F(ForceRoutes, FormOfTheReply) {
    ticks(3);
    const Json payload = forces("/forces");
    EXPECT_EQ(payload["latest"], 3);
    ASSERT_EQ(payload["fields"].size(), FORCE_FIELDS.size());
    EXPECT_EQ(payload["fields"][1], "time");
    ASSERT_EQ(payload["samples"].size(), 3u);
    const Json& row = payload["samples"][2];
    ASSERT_EQ(row.size(), FORCE_FIELDS.size());
    EXPECT_EQ(row[2], 2);      // pos
    EXPECT_EQ(row[4], 0.25);   // sum
    EXPECT_EQ(row[6], true);   // enabled
    EXPECT_EQ(row[7], false);  // clipped
    const Json& health = payload["health"];
    for (const char* key :
         {"ticks_per_second", "interval_p99_ms", "telemetry_per_second", "clipped_share",
          "clipped_share_session", "peak_sum", "saturating", "telemetry_stalled"})
        EXPECT_TRUE(health.contains(key)) << key;
    EXPECT_EQ(health["ticks_per_second"], 3);
    EXPECT_EQ(health["clipped_share"], 0.0);
    EXPECT_EQ(health["clipped_share_session"], nullptr);
    EXPECT_EQ(health["telemetry_stalled"], false);
    // A page polling many times a second gets the figures anew once they are HEALTH_REFRESH old.
    ticks(40);
    EXPECT_EQ(forces("/forces?since=3")["health"]["ticks_per_second"], 43);
    EXPECT_EQ(payload["wheel"]["status"], "searching");
    status_.wheel_state.store(
        {WheelStatus::in_use, {"G29", "030000006d0400004ec2000000000000"}, {}});
    EXPECT_EQ(forces("/forces?since=3")["wheel"]["current"]["name"], "G29");
}

TEST_F(ForceRoutes, SinceAbsentCurrentOldAndInTheFuture) {
    ticks(10);
    EXPECT_EQ(seqs(forces("/forces")).size(), 10u);
    EXPECT_EQ(seqs(forces("/forces?since=7")), (std::vector<std::uint64_t>{8, 9, 10}));
    EXPECT_TRUE(seqs(forces("/forces?since=10")).empty());
    EXPECT_EQ(forces("/forces?since=10")["latest"], 10);
    // A sequence the program never gave (an earlier run's page): everything it holds.
    EXPECT_EQ(seqs(forces("/forces?since=11")).size(), 10u);

    // Older than the record, and older than the 10 s of the health figures: all it holds.
    ticks(9000);
    const std::vector<std::uint64_t> all = seqs(forces("/forces?since=5"));
    ASSERT_EQ(all.size(), ForceRecord::RECORD_CAPACITY);
    EXPECT_EQ(all.front(), 9010 - ForceRecord::RECORD_CAPACITY + 1);
    EXPECT_EQ(all.back(), 9010u);
    EXPECT_EQ(seqs(forces("/forces?since=0")), all);
    EXPECT_EQ(seqs(forces("/forces?since=7500")).size(), 1510u);  // beyond the last 10 s
}

TEST_F(ForceRoutes, AMalformedSinceIsRefused) {
    ticks(2);
    for (const char* target :
         {"/forces?", "/forces?since=", "/forces?since=-1", "/forces?since=+1", "/forces?since=1x",
          "/forces?since=%31", "/forces?since=1&x=2", "/forces?x=1", "/forces?since= 1",
          "/forces?since=99999999999999999999999"}) {
        SCOPED_TRACE(target);
        const Reply reply = monitored().handle(get(target));
        EXPECT_EQ(reply.status, 400u);
    }
    // Other paths keep their old meaning: the page, and 404 for a POST.
    EXPECT_EQ(monitored().handle(get("/forces/")).body, page_.bytes);
    EXPECT_EQ(monitored().handle(get("/journal?x=1")).body, page_.bytes);
    EXPECT_EQ(monitored().handle(post("/forces", "{}")).status, 404u);
    // A foreign host is refused here as everywhere.
    Request foreign = get("/forces");
    foreign.host = "evil.example:8787";
    EXPECT_EQ(monitored().handle(foreign).status, 403u);
}

TEST_F(ForceRoutes, JournalListsTheEventsOldestFirst) {
    monitor_.note("Programa iniciado");
    clock_.advance(1.0);
    monitor_.note("Jogo conectado");
    const Reply reply = monitored().handle(get("/journal"));
    ASSERT_EQ(reply.status, 200u);
    const Json events = Json::parse(reply.body)["events"];
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["text"], "Programa iniciado");
    EXPECT_EQ(events[1]["text"], "Jogo conectado");
    EXPECT_EQ(events[1]["time"], clock_.time);
}

}  // namespace
}  // namespace ffb

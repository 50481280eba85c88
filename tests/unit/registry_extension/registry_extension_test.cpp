// Built on its own with keys.hpp forced ahead of every file: a key added to the registry, and to
// nothing else, reaches the stream parser, the reset, GET /state, the dashboard's switches and
// sliders, the settings file and the tray menu.

#include <gtest/gtest.h>

#include <algorithm>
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

// The registry line gives 1.5 as the initial value and 0.0 as the reset value, and the stream
// sends 7.25. The three differ, so each check shows which step wrote the value last.
TEST(RegistryExtension, ALiveKeyReachesTheParserTheResetAndTheStateReply) {
    State state;
    EXPECT_EQ(state.wind_speed.load(), 1.5);
    // A header returns the column names, and the body's values are matched to them by position.
    // The names must therefore be passed on to the next message: 3 goes to Speed and 7.25 to
    // WindSpeed.
    const HeaderFields names = apply_telemetry_message(state, "HEADER§Speed§WindSpeed", {});
    apply_telemetry_message(state, "BODY§3§7.25", names);
    EXPECT_EQ(state.wind_speed.load(), 7.25);

    const std::string reply = write_json_line(get_state_payload(state));
    // The added key comes after the built-in ones, so it closes the reply.
    EXPECT_TRUE(reply.ends_with(R"("game_connected": false, "wind_speed": 7.25})")) << reply;

    reset_telemetry(state);
    EXPECT_EQ(state.wind_speed.load(), 0.0);
    EXPECT_EQ(TELEMETRY_RESET_VALUES.back().key, "wind_speed");
}

TEST(RegistryExtension, ASwitchAndASliderReachTheSettingsFileAndTheDashboard) {
    // An empty document gives every key its default, so the switch appears as true and the slider
    // as 20.
    const std::string file = config_file_text(config_snapshot(SettingsDocument{}), "\n");
    EXPECT_NE(file.find("  \"use_field_texture\": true,\n  \"use_wind\": true,\n"),
              std::string::npos)
        << file;
    // As the last key, the slider takes no comma after it, and the text ends at the brace without
    // a line break.
    EXPECT_TRUE(file.ends_with("  \"ev_desaceleracao\": 5,\n  \"ev_rajada\": 20\n}")) << file;

    // The slider's line allows 0 to 100, so 150 is brought down to 100 and not rejected.
    const Settings settings(
        document_from_config(Json::parse(R"({"use_wind": false, "ev_rajada": 150})")).general);
    EXPECT_FALSE(settings.use_wind.on());
    EXPECT_EQ(settings.ev_rajada, 100);

    const Json payload = get_config_payload(State(), settings);
    EXPECT_EQ(payload["toggles"]["use_wind"], false);
    EXPECT_EQ(payload["toggle_labels"]["use_wind"], "Vento lateral");
    EXPECT_EQ(payload["event_intensities"]["ev_rajada"], 100);
    EXPECT_EQ(payload["event_intensity_labels"]["ev_rajada"], "Rajada de vento");
    EXPECT_EQ(TOGGLE_KEYS.back(), "use_wind");
}

TEST(RegistryExtension, ASwitchReachesTheTrayMenu) {
    State state;
    SettingsStore settings;
    testing::FakeClock clock;
    Monitor monitor(clock, Monitor::Keeping::nothing);
    int saves = 0;
    // Saving is replaced by a counter that reports success, so no settings file is written.
    PlayerActions actions(state, settings, monitor,
                          {.save_settings =
                               [&saves](const SettingsStore&) {
                                   ++saves;
                                   return true;
                               },
                           .show_enabled = {},
                           .autostart_enabled = {},
                           .set_autostart = {}});
    const TrayMenu menu =
        build_tray_menu(actions, {.open_url = [](const std::string&) {}, .quit_app = [] {}},
                        {"http://127.0.0.1/", "http://127.0.0.1/?config=1"});
    // The tray uses the longer label of the registry line, while the dashboard shows the plain
    // "Vento lateral".
    const auto item = std::find_if(menu.begin(), menu.end(), [](const MenuItem& i) {
        return i.label == "Vento lateral (telemetria)";
    });
    // Must stop the test on failure, because the lines below dereference the item and its
    // neighbour.
    ASSERT_NE(item, menu.end());
    EXPECT_EQ(item[-1].label, "Textura no campo (telemetria)");
    EXPECT_TRUE(item->checked());
    // The switch starts on by default, so one click turns it off in the settings in force and
    // saves once.
    item->action();
    EXPECT_FALSE(settings.in_force()->use_wind.on());
    EXPECT_EQ(saves, 1);
}

}  // namespace
}  // namespace ffb

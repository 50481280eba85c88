/*
 * Builds the tray menu over real state and settings, with a recorder standing where saving,
 * recolouring, opening links and quitting would happen. The tests look items up by label, call
 * their checked and action callbacks as a tray would, and then compare the state, the settings and
 * the recorder's counts. No window or icon is created.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/icon_image.hpp"
#include "app/tray_menu.hpp"
#include "dashboard/dashboard_address.hpp"
#include "tests/support/fake_clock.hpp"

namespace ffb {
namespace {

// Records what the menu asked of the rest of the program.
struct Recorder {
    int saves = 0;
    std::vector<bool> shown;  // the tray icon's colours, as on or off
    std::vector<std::string> urls;
    int quits = 0;

    // The callbacks here and in commands() hold a pointer to this recorder, so it must stay in
    // place for as long as the actions and the menu that use them. The two autostart outlets are
    // left empty.
    ActionOutlets outlets() {
        return {.save_settings =
                    [this](const SettingsStore&) {
                        ++saves;
                        return true;
                    },
                .show_enabled = [this](bool enabled) { shown.push_back(enabled); },
                .autostart_enabled = {},
                .set_autostart = {}};
    }
    MenuCommands commands() {
        return {.open_url = [this](const std::string& url) { urls.push_back(url); },
                .quit_app = [this] { ++quits; }};
    }
};

class TrayMenuTest : public ::testing::Test {
  protected:
    // An unknown label records a failure and returns the first item, because a reference has to be
    // returned. The test then runs on with the wrong item, so read this failure before those that
    // follow it.
    const MenuItem& item(const std::string& label) {
        for (const MenuItem& i : menu)
            if (i.label == label)
                return i;
        ADD_FAILURE() << "no item " << label;
        return menu.front();
    }
    // A value of the general settings, as a hand-edited file or another source may leave it.
    void set(SwitchValue SettingValues::*member, SwitchValue value) {
        settings.change([&](SettingValues& values) { values.*member = std::move(value); });
    }
    // The reference points into the settings object that `seen` keeps alive. The next call
    // replaces `seen`, so use the result before asking for another value.
    const SwitchValue& value(SwitchValue SettingValues::*member) {
        seen = settings.in_force();
        return *seen.*member;
    }

    // Members are built in the order of declaration: the actions need everything above them, and
    // the menu needs the actions and the recorder. Moving one of them down would hand an unbuilt
    // object to a constructor.
    State state;
    SettingsStore settings;
    testing::FakeClock clock;
    Monitor monitor{clock, Monitor::Keeping::nothing};
    Recorder recorder;
    ProgramStatus status;
    WheelTasks tasks;
    PlayerActions actions{state, status, tasks, settings, monitor, recorder.outlets()};
    TrayMenu menu =
        build_tray_menu(actions, recorder.commands(), {dashboard_url(), dashboard_config_url()});
    std::shared_ptr<const Settings> seen;
};

// The effect items as the settings registry declares them; their captions are held once, with
// the other documented tables, in key_registry_test.cpp.
struct EffectItem {
    std::string label;
    SwitchValue SettingValues::*member;
};
// Taken from the registry so that a new caption needs no change here. The order is the registry's,
// which the menu order test and the address comparison in the flip test both rely on.
const std::vector<EffectItem> EFFECT_ITEMS = [] {
    std::vector<EffectItem> items;
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS)
        items.push_back({std::string(key.menu_label), key.member});
    return items;
}();

// Eleven items are the master switch, seven effects, two links and the quit entry. Effect captions
// come from the registry, so for them this test fixes position and kind, not wording; at least
// seven registry entries are needed for the indexing.
TEST_F(TrayMenuTest, HasElevenItemsAndThreeSeparatorsInOrder) {
    using K = MenuItemKind;
    const std::vector<std::pair<std::string, K>> expected = {
        {"FFB ativo", K::check},
        {"", K::separator},
        {EFFECT_ITEMS[0].label, K::check},
        {EFFECT_ITEMS[1].label, K::check},
        {EFFECT_ITEMS[2].label, K::check},
        {EFFECT_ITEMS[3].label, K::check},
        {EFFECT_ITEMS[4].label, K::check},
        {EFFECT_ITEMS[5].label, K::check},
        {EFFECT_ITEMS[6].label, K::check},
        {"", K::separator},
        {"Abrir Painel", K::plain},
        {"Abrir Configuracoes (tela)", K::plain},
        {"", K::separator},
        {"Sair", K::plain},
    };
    std::vector<std::pair<std::string, K>> actual;
    for (const MenuItem& i : menu) {
        actual.push_back({i.label, i.kind});
        // The kind decides which callbacks exist: a check item has both, a plain item only an
        // action, a separator neither.
        EXPECT_EQ(static_cast<bool>(i.checked), i.kind == K::check) << i.label;
        EXPECT_EQ(static_cast<bool>(i.action), i.kind != K::separator) << i.label;
    }
    EXPECT_EQ(actual, expected);
}

// The fixture has already built the menu when the body starts, so untouched counts show that
// building it called none of the recorded outlets.
TEST_F(TrayMenuTest, BuildingTheMenuReadsAndChangesNothing) {
    EXPECT_EQ(recorder.saves, 0);
    EXPECT_TRUE(recorder.shown.empty());
    EXPECT_TRUE(recorder.urls.empty());
    EXPECT_EQ(recorder.quits, 0);
}

TEST_F(TrayMenuTest, CheckMarksFollowStateWhenAsked) {
    // One reference serves the whole test: the mark is worked out at each call to checked(), so
    // changes made after the menu was built must show.
    const MenuItem& master = item("FFB ativo");
    EXPECT_TRUE(master.checked());
    state.enabled.store(false);  // as the dashboard would
    EXPECT_FALSE(master.checked());

    for (const EffectItem& e : EFFECT_ITEMS) {
        const MenuItem& effect = item(e.label);
        EXPECT_TRUE(effect.checked()) << e.label;
        set(e.member, false);
        EXPECT_FALSE(effect.checked()) << e.label;
        // A hand-edited settings file may bring values of other types.
        set(e.member, SwitchValue(Json(0)));
        // Values of other types count by their content: the number 0 and an empty array are off, a
        // non-empty string is on.
        EXPECT_FALSE(effect.checked()) << e.label;
        set(e.member, SwitchValue(Json("sim")));
        EXPECT_TRUE(effect.checked()) << e.label;
        set(e.member, SwitchValue(Json::array()));
        EXPECT_FALSE(effect.checked()) << e.label;
    }
}

TEST_F(TrayMenuTest, FfbAtivoFlipsAndRecoloursWithoutSaving) {
    const MenuItem& master = item("FFB ativo");
    master.action();
    EXPECT_FALSE(state.enabled.load());
    master.action();
    EXPECT_TRUE(state.enabled.load());
    // Stops the test on a wrong count, since the next lines index both entries.
    ASSERT_EQ(recorder.shown, (std::vector<bool>{false, true}));
    EXPECT_EQ(icon_image_for(recorder.shown[0]), make_icon_image("#888888"));
    EXPECT_EQ(icon_image_for(recorder.shown[1]), make_icon_image("#39ff6a"));
    EXPECT_EQ(recorder.saves, 0);
}

TEST_F(TrayMenuTest, EachEffectItemFlipsOnlyItsSwitchAndSavesOnce) {
    for (const EffectItem& e : EFFECT_ITEMS) {
        const int saves_before = recorder.saves;
        item(e.label).action();
        EXPECT_EQ(value(e.member).value(), Json(false)) << e.label;
        EXPECT_EQ(recorder.saves, saves_before + 1) << e.label;
        for (const EffectItem& other : EFFECT_ITEMS) {
            // Items before this one were already flipped off; later ones are untouched.
            const bool flipped = &other <= &e;
            EXPECT_EQ(value(other.member).on(), !flipped) << e.label << " touched " << other.label;
        }
    }
    // Effect items leave the icon's colour and the master switch alone.
    EXPECT_TRUE(recorder.shown.empty());
    EXPECT_TRUE(state.enabled.load());
}

// A flip stores the opposite of how the value reads, as a plain boolean: 0 reads as off and
// becomes true, "x" reads as on and becomes false. set() changes the settings without the save
// outlet, so the two saves counted are those of the two flips.
TEST_F(TrayMenuTest, AnEffectLoadedAsZeroIsOffAndItsFlipStoresTrue) {
    set(&SettingValues::use_rpm_vib, SwitchValue(Json(0)));
    item(std::string(find_switch("use_rpm_vib")->menu_label)).action();
    EXPECT_EQ(value(&SettingValues::use_rpm_vib).value(), Json(true));
    set(&SettingValues::use_idle_vib, SwitchValue(Json("x")));
    item(std::string(find_switch("use_idle_vib")->menu_label)).action();
    EXPECT_EQ(value(&SettingValues::use_idle_vib).value(), Json(false));
    EXPECT_EQ(recorder.saves, 2);
}

TEST_F(TrayMenuTest, LinksOpenTheDashboardAndSairQuits) {
    item("Abrir Painel").action();
    item("Abrir Configuracoes (tela)").action();
    EXPECT_EQ(recorder.urls, (std::vector<std::string>{"http://127.0.0.1:8787/",
                                                       "http://127.0.0.1:8787/?config=1"}));
    // Checked before the quit item is used, to show that opening links does not quit.
    EXPECT_EQ(recorder.quits, 0);
    item("Sair").action();
    EXPECT_EQ(recorder.quits, 1);
    EXPECT_EQ(recorder.saves, 0);
    EXPECT_TRUE(state.enabled.load());
}

}  // namespace
}  // namespace ffb

// Saves on the saver thread: whoever changes the settings only asks, and the write, however
// slow, never holds them.

#include "actions/player_actions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ffb/wheel_lifecycle.hpp"
#include "settings/settings_file.hpp"
#include "tests/support/dashboard_fixture.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_wheel.hpp"
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

// A file layer whose writes wait until the test lets them through, keeping each document it was
// given. A write that the test never lets through gives up after a long while, so a caller that
// waited for it shows as a failed expectation rather than a hung test.
class SlowFile {
  public:
    SettingsSaved write(const SettingsStore& store) {
        SettingsDocument document = store.document();
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        gave_up_ = !changed_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
        --waiting_;
        written_.push_back(std::move(document));
        return written_.size() != 1;  // the first write fails, the next ones succeed
    }
    void wait_for_a_write() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_ > 0; });
    }
    bool writing() {
        std::lock_guard lock(mutex_);
        return waiting_ > 0;
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::vector<SettingsDocument> written() {
        std::lock_guard lock(mutex_);
        return written_;
    }
    bool gave_up() {
        std::lock_guard lock(mutex_);
        return gave_up_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
    bool gave_up_ = false;
    std::vector<SettingsDocument> written_;
};

TEST(Saving, TheForceWorkersTickGoesOnDuringASlowWriteAndTheLastChangeIsWritten) {
    testing::FakeWheel wheel;
    wheel.position = 16384;
    State state;
    SettingsStore settings;
    testing::FakeClock clock(1'700'000'000.0);
    Monitor monitor(clock);
    SlowFile file;
    FileWorker saver;
    FfbWorker worker{{state, settings, monitor, clock}, wheel};
    PlayerActions actions(
        state, worker.status, worker.tasks, settings, monitor,
        {.save_settings = [&file](const SettingsStore& store) { return file.write(store); },
         .show_enabled = {},
         .autostart_enabled = {},
         .set_autostart = {},
         .saver = &saver});
    worker.actions = &actions;
    std::ostringstream out;
    ASSERT_TRUE(ffb_start(worker, out));
    const auto bind = [&](int button) {
        ASSERT_EQ(actions.listen_for_button(), "");
        ffb_step(worker, out);
        wheel.buttons.set(button, true);
        ffb_step(worker, out);  // the press is bound, and saved, by this tick
        wheel.buttons.set(button, false);
    };

    bind(2);
    file.wait_for_a_write();
    // The write of that binding is held: the ticks go on, a second binding and a slider from
    // the page come meanwhile.
    const std::size_t ticks = wheel.updates.size();
    for (int i = 0; i < 25; ++i)
        ffb_step(worker, out);
    bind(5);
    ASSERT_TRUE(actions.set_slider(SLIDER_KEYS[0], 40));
    EXPECT_GE(wheel.updates.size(), ticks + 27);
    EXPECT_TRUE(file.writing()) << "the ticks ran only once the write was over";
    EXPECT_EQ(settings.in_force()->wheel_settings.begin()->second.ffb_button, 5);

    file.open();
    ASSERT_TRUE(saver.finish(std::chrono::seconds(20)));
    EXPECT_FALSE(file.gave_up());
    // The held write, then one for every change made while it was held.
    const std::vector<SettingsDocument> written = file.written();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].wheel_settings.begin()->second.ffb_button, 2);
    EXPECT_EQ(written[1], settings.document());
    EXPECT_EQ(written[1].wheel_settings.begin()->second.ffb_button, 5);
    EXPECT_EQ(written[1].general.*SLIDER_KEYS[0].member, 40);
    // Each write's own outcome in the journal, after its change.
    std::vector<std::string> outcomes;
    for (const JournalEvent& event : monitor.journal().events()) {
        if (event.text.find("salv") != std::string::npos)
            outcomes.push_back(event.text);
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"Falha ao salvar as configuracoes",
                                                  "Configuracoes salvas"}));
}

// The journal's lines for changes, without the saves' own.
std::vector<std::string> change_lines(Monitor& monitor) {
    std::vector<std::string> lines;
    for (const JournalEvent& event : monitor.journal().events()) {
        if (!event.text.starts_with("Configuracoes salvas") &&
            !event.text.starts_with("Falha ao salvar"))
            lines.push_back(event.text);
    }
    return lines;
}

TEST(ChangeLines, NameTheSettingAsThePageDoesWhatItWasAndWhatItIsAndWhere) {
    State state;
    SettingsStore settings;
    testing::FakeClock clock;
    Monitor monitor(clock);
    ProgramStatus status;
    WheelTasks tasks;
    PlayerActions actions(state, status, tasks, settings, monitor,
                          {.save_settings = {},
                           .show_enabled = {},
                           .autostart_enabled = [] { return false; },
                           .set_autostart = [](bool) { return std::string(); },
                           .saver = nullptr,
                           .recordings = nullptr});
    const SliderKey& ligar = *find_slider("ev_ligar");
    ASSERT_TRUE(actions.set_slider(*find_slider("peso_pct"), 20));
    ASSERT_TRUE(actions.set_slider(ligar, 30));
    ASSERT_TRUE(actions.set_slider(ligar, 30));  // the same value again changes nothing
    ASSERT_TRUE(actions.toggle_effect(*find_switch("use_speed")));
    settings.follow_vehicle("Fendt 942");
    ASSERT_EQ(actions.save_profile("Fendt 942"), ProfileRefusal::none);
    ASSERT_TRUE(actions.set_slider(ligar, 5));
    const WheelIdentity g29{"G29", "0300ab"};
    status.wheel_state.store({.status = WheelStatus::in_use, .current = g29, .wheels = {g29}});
    ASSERT_TRUE(actions.choose_wheel(g29));
    ASSERT_TRUE(actions.change_wheel_settings([](WheelSettings& wheel) {
        wheel.response.min_force = 12;
        wheel.ffb_button = 2;
    }));
    ASSERT_TRUE(actions.change_wheel_settings([](WheelSettings& wheel) { wheel.tick_rate = 500; }));
    ASSERT_EQ(actions.delete_profile("Fendt 942"), ProfileRefusal::none);
    ASSERT_EQ(actions.set_autostart(true), "");

    EXPECT_EQ(change_lines(monitor),
              (std::vector<std::string>{
                  "Peso do volante 15 \xE2\x86\x92 20", "Solavanco ao ligar 10 \xE2\x86\x92 30",
                  "Peso por velocidade desligado", "Perfil salvo: Fendt 942",
                  "Solavanco ao ligar 30 \xE2\x86\x92 5 (perfil Fendt 942)",
                  "Volante escolhido: G29", "Forca minima 0 \xE2\x86\x92 12 (volante G29)",
                  // Numbered from 1, as the page and the wheels' own software number buttons.
                  "Botao do volante nenhum \xE2\x86\x92 3 (volante G29)",
                  "Taxa de atualizacao 125 \xE2\x86\x92 500 (volante G29)",
                  "Perfil apagado: Fendt 942", "Iniciar com o sistema ligado"}));
}

// Each action once, through the action layer alone: what it changes, what it saves, what the
// journal says and what it refuses. The program behind it is the dashboard fixture's, whose
// saves, tray icon and start entry are recorded.
class Actions : public testing::DashboardFixture {
  protected:
    // The journal's lines for changes since the last call; the saves are counted in saves_.
    std::vector<std::string> told() {
        std::vector<std::string> lines = change_lines(monitor_);
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(journal_read_));
        journal_read_ += lines.size();
        return lines;
    }
    void use_wheel(const WheelIdentity& wheel) {
        status_.wheel_state.store({WheelStatus::in_use, wheel, {wheel}});
    }

    const WheelIdentity t300{"Thrustmaster T300RS", "0300000044b60000a3b6000000000000"};
    const SwitchKey& use_speed = *find_switch("use_speed");
    const SliderKey& peso = *find_slider("peso_pct");
    // What a page meant when it showed the general values.
    const std::optional<SetName> general = SetName{};

  private:
    std::size_t journal_read_ = 0;
};

TEST_F(Actions, TheMasterSwitchTurnsTheIconAndIsNeverSaved) {
    EXPECT_FALSE(actions().toggle_enabled());
    EXPECT_FALSE(state_.enabled.load());
    EXPECT_TRUE(actions().toggle_enabled());
    EXPECT_TRUE(state_.enabled.load());
    EXPECT_EQ(icon_, (std::vector<bool>{false, true}));
    EXPECT_EQ(told(),
              (std::vector<std::string>{"Force feedback desligado", "Force feedback ligado"}));
    EXPECT_FALSE(saved());
}

TEST_F(Actions, ASwitchOrASliderChangesTheSetInForceUnlessThePlayerSawAnother) {
    start_with(R"({"peso_pct": 30, "profiles": {"Fendt": {"peso_pct": 40}}})");
    drive("Fendt");
    const std::optional<SetName> fendt = SetName{"Fendt"};

    const auto switched = actions().toggle_effect(use_speed, fendt);
    ASSERT_TRUE(switched);
    EXPECT_FALSE(switched->use_speed.on());
    const auto slid = actions().set_slider(peso, 55, fendt);
    ASSERT_TRUE(slid);
    EXPECT_EQ(slid->peso_pct, 55);
    ASSERT_EQ(saves_.size(), 2u);
    const SettingsDocument written = reloaded();
    ASSERT_EQ(written.profiles.size(), 1u);
    EXPECT_EQ(written.profiles[0].values.peso_pct, 55);
    EXPECT_FALSE(written.profiles[0].values.use_speed.on());
    EXPECT_EQ(written.general.peso_pct, 30);
    EXPECT_TRUE(written.general.use_speed.on());
    told();

    // A page still showing the general values changes nothing, saves nothing and says nothing.
    EXPECT_FALSE(actions().toggle_effect(use_speed, general));
    EXPECT_FALSE(actions().set_effect(use_speed, true, general));
    EXPECT_FALSE(actions().set_slider(peso, 70, general));
    EXPECT_FALSE(actions().reset_values(general));
    EXPECT_EQ(saves_.size(), 2u);
    EXPECT_EQ(settings().document(), written);
    EXPECT_EQ(told(), std::vector<std::string>{});

    // The tray names no set: it acts on the one in force.
    EXPECT_TRUE(actions().toggle_effect(use_speed)->use_speed.on());
    EXPECT_TRUE(settings().document().profiles[0].values.use_speed.on());
    EXPECT_EQ(saves_.size(), 3u);
    told();
    // Set to what the tray's flip made it, a switch stays so and tells of no change.
    EXPECT_TRUE(actions().set_effect(use_speed, true, fendt)->use_speed.on());
    EXPECT_EQ(told(), std::vector<std::string>{});
    EXPECT_FALSE(actions().set_effect(use_speed, false, fendt)->use_speed.on());
    EXPECT_FALSE(reloaded().profiles[0].values.use_speed.on());
}

TEST_F(Actions, AResetTakesTheSetInForceToTheStartValuesAndKeepsTheProfile) {
    start_with(R"({"peso_pct": 30, "use_speed": false, )"
               R"("profiles": {"Fendt": {"peso_pct": 40, "use_speed": false}}})");
    drive("Fendt");
    const auto reset = actions().reset_values(SetName{"Fendt"});
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->peso_pct, peso.start);
    EXPECT_TRUE(reset->use_speed.on());
    const SettingsDocument written = reloaded();
    ASSERT_EQ(written.profiles.size(), 1u);
    EXPECT_EQ(written.profiles[0].values, SettingValues{});
    EXPECT_EQ(written.general.peso_pct, 30);
    EXPECT_FALSE(written.general.use_speed.on());

    drive("Valtra");  // no profile of its own: the general values are in force
    ASSERT_TRUE(actions().reset_values());
    EXPECT_EQ(reloaded().general, SettingValues{});
    EXPECT_EQ(reloaded().profiles.size(), 1u);
    EXPECT_EQ(told(),
              (std::vector<std::string>{"Valores iniciais restaurados no perfil de Fendt",
                                        "Valores iniciais restaurados nos valores gerais"}));
}

TEST_F(Actions, AWheelIsChosenAsListedByItsGuidOrByItsNameAsShown) {
    const WheelIdentity odd{"Volante \xff", "030000006d04000000c2000000000000"};
    status_.wheel_state.store({WheelStatus::in_use, t300, {t300, odd}});

    EXPECT_TRUE(actions().choose_wheel(WheelIdentity{"another name", odd.guid}));
    EXPECT_EQ(reloaded().wheel, odd);
    // The page was shown U+FFFD for the stray byte, and a GUID it does not know.
    EXPECT_TRUE(actions().choose_wheel(
        WheelIdentity{"Volante \xef\xbf\xbd", "03000000000000000000000000000000"}));
    EXPECT_EQ(reloaded().wheel, odd);
    EXPECT_EQ(saves_.size(), 2u);

    EXPECT_FALSE(actions().choose_wheel(WheelIdentity{"G29", "030000006d040000c24f000000000000"}));
    EXPECT_EQ(saves_.size(), 2u);
    EXPECT_EQ(settings().document().wheel, odd);

    EXPECT_TRUE(actions().choose_wheel(std::nullopt));  // the first listed, whichever it is
    EXPECT_EQ(reloaded().wheel, std::nullopt);
}

TEST_F(Actions, TheWheelsOwnSettingsAndItsTasksWaitForAWheelInUse) {
    const auto edit = [](WheelSettings& s) {
        s.response.min_force = 12;
        s.ffb_button = 3;
    };
    for (const WheelStatus status : {WheelStatus::searching, WheelStatus::lost}) {
        status_.wheel_state.store({status, t300, {t300}});
        EXPECT_EQ(actions().wheel_in_use(), std::nullopt);
        EXPECT_EQ(actions().change_wheel_settings(edit), std::nullopt);
        EXPECT_EQ(actions().listen_for_button(), "Nenhum volante em uso");
        EXPECT_EQ(actions().measure_min_force(), "Nenhum volante em uso");
    }
    EXPECT_FALSE(tasks_.listening());
    EXPECT_EQ(tasks_.measure().stage, MeasureStage::idle);
    EXPECT_FALSE(saved());
    EXPECT_EQ(told(), std::vector<std::string>{});

    use_wheel(t300);
    EXPECT_EQ(actions().wheel_in_use(), t300);
    const std::optional<WheelSettings> changed = actions().change_wheel_settings(edit);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->response.min_force, 12);
    EXPECT_EQ(reloaded().wheel_settings.at(t300.guid).response.min_force, 12);
    EXPECT_EQ(reloaded().wheel_settings.at(t300.guid).ffb_button, 3);
    told();

    EXPECT_EQ(actions().listen_for_button(), "");
    EXPECT_TRUE(tasks_.listening());
    EXPECT_EQ(actions().measure_min_force(), "");
    EXPECT_EQ(actions().measure_min_force(), "Uma medicao ja esta em andamento");
    EXPECT_EQ(tasks_.measure().stage, MeasureStage::running);
    EXPECT_EQ(saves_.size(), 1u);  // asking the worker saves nothing
    EXPECT_EQ(told(), (std::vector<std::string>{"Aguardando um botao do volante",
                                                "Medindo a forca minima do volante"}));
}

TEST_F(Actions, AProfileIsSavedForTheVehicleDrivenAndDeletedByItsName) {
    EXPECT_EQ(actions().save_profile(std::nullopt), ProfileRefusal::no_vehicle);
    drive("Fendt 942 ");
    EXPECT_EQ(actions().save_profile("Valtra"), ProfileRefusal::vehicle_changed);
    EXPECT_EQ(actions().delete_profile("Fendt 942"), ProfileRefusal::not_found);
    EXPECT_FALSE(saved());

    ASSERT_TRUE(actions().set_slider(peso, 44));
    EXPECT_EQ(actions().save_profile("Fendt 942 "), ProfileRefusal::none);
    ASSERT_EQ(reloaded().profiles.size(), 1u);
    EXPECT_EQ(reloaded().profiles[0].name, "Fendt 942");
    EXPECT_EQ(reloaded().profiles[0].values.peso_pct, 44);

    EXPECT_EQ(actions().delete_profile("Fendt 942"), ProfileRefusal::none);
    EXPECT_EQ(reloaded().profiles.size(), 0u);
    EXPECT_EQ(saves_.size(), 3u);
}

// A config.json that could not be read is kept aside by the first save; the player is told in
// the journal once and by the notice until it is dismissed.
TEST_F(Actions, ASaveThatKeptAnUnreadableFileSaysSoUntilDismissed) {
    const testing::TempFolder folder;
    ConfigFile file(folder.write("config.json", "{,"));
    file.load();
    config_file_ = &file;
    start_with("{}");
    EXPECT_EQ(actions().settings_notice(), "");
    ASSERT_TRUE(actions().set_slider(peso, 20));
    ASSERT_TRUE(actions().set_slider(peso, 21));
    EXPECT_EQ(actions().settings_notice(), kept_file_explained("config.json.ilegivel"));
    const std::vector<std::string> lines = told();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kept_file_notice("config.json.ilegivel")),
              1);  // by the first save alone
    actions().dismiss_settings_notice();
    EXPECT_EQ(actions().settings_notice(), "");
}

// What the recordings are asked, answering each with `answer`; `going` is the playback the test
// says is going.
class AskedRecordings final : public RecordingCommands {
  public:
    std::string start_recording() override { return asked("start"); }
    std::string stop_recording() override { return asked("stop"); }
    std::string play(const std::string& name) override { return asked("play " + name); }
    std::string stop_playback() override { return asked("stop playback"); }
    std::string remove(const std::string& name) override { return asked("remove " + name); }
    std::string rename(const std::string& name, std::string_view title) override {
        return asked("rename " + name + " " + std::string(title));
    }
    RecordingsStatus status() override {
        RecordingsStatus status;
        status.playing = going;
        return status;
    }
    bool playing() const override { return going.has_value(); }

    std::vector<std::string> calls;
    std::optional<std::string> going;
    std::string answer;

  private:
    std::string asked(std::string call) {
        calls.push_back(std::move(call));
        return answer;
    }
};

// The page has one "Parar" for both: what the wheel feels goes first.
TEST_F(Actions, OneStopEndsAPlaybackBeforeARecording) {
    EXPECT_FALSE(actions().offers_recordings());
    AskedRecordings recordings;
    offer_recordings(recordings);
    ASSERT_TRUE(actions().offers_recordings());

    recordings.going = "campo.ffbrec";
    EXPECT_EQ(actions().stop_recording(), "");
    recordings.going.reset();
    recordings.answer = "Nenhuma gravacao em andamento";
    EXPECT_EQ(actions().stop_recording(), recordings.answer);
    EXPECT_EQ(recordings.calls, (std::vector<std::string>{"stop playback", "stop"}));
    EXPECT_FALSE(saved());
}

TEST_F(Actions, StartWithTheSystemIsTheSystemsOwnNeverTheSettingsFile) {
    ASSERT_TRUE(actions().offers_autostart());
    EXPECT_EQ(actions().set_autostart(true), "");
    EXPECT_TRUE(actions().autostart_enabled());
    autostart_error_ = "Nao foi possivel desativar o inicio com o sistema";
    EXPECT_EQ(actions().set_autostart(false), autostart_error_);
    EXPECT_TRUE(actions().autostart_enabled());
    autostart_ = false;  // changed outside the program: read anew
    EXPECT_FALSE(actions().autostart_enabled());
    EXPECT_EQ(autostart_calls_, (std::vector<bool>{true, false}));
    EXPECT_FALSE(saved());

    PlayerActions without(state_, status_, tasks_, settings(), monitor_, {});
    EXPECT_FALSE(without.offers_autostart());
    EXPECT_FALSE(without.autostart_enabled());
}

}  // namespace
}  // namespace ffb

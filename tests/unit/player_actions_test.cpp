// Saves on the saver thread: whoever changes the settings only asks, and the write, however
// slow, never holds them.

#include "actions/player_actions.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ffb/wheel_lifecycle.hpp"
#include "settings/settings_file.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_wheel.hpp"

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

}  // namespace
}  // namespace ffb

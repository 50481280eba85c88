#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/tray.hpp"
#include "tests/support/fake_clock.hpp"

namespace ffb {
namespace {

// The real Win32 tray on a desktop (Wine's under Xvfb in the test run): the loop calls the
// set-up callback on its own thread, takes pictures, balloons and the stop request from other
// threads, and returns.
TEST(Win32Tray, RunsTheSetUpCallbackAndStopsWhenAskedFromAnotherThread) {
    State state;
    SettingsStore settings;
    testing::FakeClock clock;
    Monitor monitor(clock, Monitor::Keeping::nothing);
    ProgramStatus status;
    WheelTasks tasks;
    PlayerActions actions(state, status, tasks, settings, monitor, {});
    const TrayMenu menu =
        build_tray_menu(actions, {.open_url = [](const std::string&) {}, .quit_app = [] {}},
                        {"http://127.0.0.1/", "http://127.0.0.1/?config=1"});
    ASSERT_TRUE(tray_available());
    auto tray =
        make_tray("zaz_ffb_test", make_icon_image(ICON_ON_COLOR), "Ostravik Velantor", menu, {});

    const auto loop_thread = std::this_thread::get_id();
    std::vector<std::string> steps;
    std::thread other;
    tray->run([&](Tray& icon) {
        steps.push_back(std::this_thread::get_id() == loop_thread ? "on the loop's thread"
                                                                  : "elsewhere");
        icon.show();
        icon.notify("Ostravik Velantor iniciado com sucesso!", "Velantor");
        other = std::thread([&icon] {
            for (int i = 0; i < 20; ++i) {
                icon.set_image(icon_image_for(i % 2 == 0));
                icon.notify(i % 2 == 0 ? "Volante desconectado" : "Volante conectado: João",
                            "Velantor");
            }
            icon.stop();
        });
    });
    other.join();
    EXPECT_EQ(steps, std::vector<std::string>{"on the loop's thread"});
}

}  // namespace
}  // namespace ffb

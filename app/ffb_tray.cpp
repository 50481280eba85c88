#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/headless.hpp"
#include "app/single_instance.hpp"
#include "dashboard/dashboard_server.hpp"
#include "ffb/force_loop.hpp"
#include "ffb/wheel_sdl.hpp"
#include "host/clock.hpp"
#include "host/folders.hpp"
#include "state/settings.hpp"
#include "state/state.hpp"

namespace {

struct Folders {
    std::filesystem::path APP_DIR;
    std::filesystem::path BASE_DIR;
    std::filesystem::path CONFIG_PATH;
};

void start_workers(ffb::State& state, const Folders& folders) {
    std::thread([&state] {
        auto wheel = ffb::make_sdl_wheel();
        ffb::ffb_loop(state, *wheel, ffb::system_clock(), std::cout);
    }).detach();
    // Without a tray there is no icon to recolour when the master switch flips.
    std::thread([&state, &folders] {
        ffb::dashboard_server_loop(
            {&state, folders.CONFIG_PATH, folders.BASE_DIR / "dashboard.html", [](bool) {}});
    }).detach();
}

}  // namespace

int main() {
    ffb::ensure_single_instance();

    // Fixed once, never changed; they outlive every worker because the process ends with
    // _Exit and never unwinds them.
    static const Folders folders{ffb::executable_dir(), ffb::resource_dir(),
                                 ffb::executable_dir() / "config.json"};
    static ffb::State& state = *new ffb::State();
    ffb::load_config(state, folders.CONFIG_PATH);

    ffb::run_headless([] { start_workers(state, folders); });

    std::fflush(nullptr);
    std::_Exit(0);
}

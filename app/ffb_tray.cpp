#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <thread>

#include "actions/player_actions.hpp"
#include "app/autostart.hpp"
#include "app/browser.hpp"
#include "app/console.hpp"
#include "app/headless.hpp"
#include "app/icon_image.hpp"
#include "app/single_instance.hpp"
#include "app/tray.hpp"
#include "app/tray_menu.hpp"
#include "dashboard/dashboard_address.hpp"
#include "dashboard/dashboard_server.hpp"
#include "dashboard/page_file.hpp"
#include "ffb/ffb_worker.hpp"
#include "ffb/wheel.hpp"
#include "ffb/wheel_lifecycle.hpp"
#include "host/clock.hpp"
#include "host/file_worker.hpp"
#include "host/folders.hpp"
#include "host/version.hpp"
#include "monitor/journal.hpp"
#include "monitor/monitor.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_store.hpp"
#include "state/state.hpp"
#include "telemetry/recordings.hpp"
#include "telemetry/telemetry_endpoint.hpp"
#include "telemetry/telemetry_loop.hpp"

namespace {

struct Folders {
    // This program as it was started; the system's answer may change while it runs (replaced
    // by an update, moved, deleted).
    std::filesystem::path EXECUTABLE;
    std::filesystem::path BASE_DIR;
    std::filesystem::path CONFIG_PATH;
    std::filesystem::path LOG_PATH;
};

// What the workers start from; made once in main before any of them starts. The force worker is
// made there too, so that the actions can be handed its status and its tasks; its thread alone
// runs it.
struct Program {
    ffb::FfbWorker& force;
    ffb::PlayerActions& actions;
    ffb::Recordings& recordings;
};

// Set on the main thread before any worker starts, so every worker sees it; null when
// headless.
ffb::Tray* icon = nullptr;

// Tells the player about the wheel from the force-feedback worker; the tray hands the message to
// its own thread. Headless, the line on standard output is all there is.
void notify_player(const std::string& message) {
    if (icon)
        icon->notify(message, "Velantor");
}

// The force-feedback, telemetry and dashboard workers, in that order; detached, because the
// process ends with the tray loop whatever they are doing.
void start_workers(const Program& program, const Folders& folders) {
    std::thread([program] { ffb::ffb_loop(program.force, std::cout); }).detach();
    std::thread([program] {
        auto endpoint = ffb::make_telemetry_endpoint();
        ffb::telemetry_loop(program.recordings.sink(), *endpoint, ffb::system_clock());
    }).detach();
    std::thread([program, &folders] {
        const auto read_page = [&folders] {
            return ffb::read_page_file(folders.BASE_DIR / "dashboard.html");
        };
        ffb::dashboard_server_loop({.actions = &program.actions, .read_page = read_page});
    }).detach();
}

// The one thread that writes config.json and the log; every other thread only hands it work.
// Made in main before anything can be saved or noted, never destroyed.
ffb::FileWorker* saver = nullptr;

// Longest that the end waits for the saver. A change made just before "Sair" or SIGTERM is
// still written; a disk that holds a write longer than this does not keep the program open.
constexpr std::chrono::seconds LAST_SAVE_TIME{10};

[[noreturn]] void end_process() {
    if (saver)
        saver->finish(LAST_SAVE_TIME);
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    // Asked before the guard, so a copy that runs can be asked too. Any other argument is left
    // alone, as the program has always done.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        ffb::answer_on_parent_console();
        std::cout << "ffb_tray " << ffb::program_version() << std::endl;
        return 0;
    }
    ffb::ensure_single_instance();

    // Fixed once, never changed; they outlive every worker because the process ends with
    // _Exit and never unwinds them.
    static const Folders folders{ffb::executable_path(), ffb::resource_dir(),
                                 ffb::executable_dir() / "config.json",
                                 ffb::executable_dir() / "ffb_tray.log"};
    static ffb::State& state = *new ffb::State();
    static ffb::Monitor& monitor = *new ffb::Monitor(ffb::system_clock());
    saver = new ffb::FileWorker();
    monitor.journal().log_to(*saver, folders.LOG_PATH);
    // The log's first line of each run says which version wrote what follows.
    monitor.note(std::string("Programa iniciado: ") + ffb::PRODUCT_TITLE + " " +
                 std::string(ffb::program_version()));
    static ffb::ConfigFile& config_file = *new ffb::ConfigFile(folders.CONFIG_PATH);
    static ffb::SettingsStore& settings = *new ffb::SettingsStore(config_file.load());
    // Beside config.json, as the settings are.
    static ffb::Recordings& recordings =
        *new ffb::Recordings(folders.CONFIG_PATH.parent_path() / ffb::RECORDINGS_FOLDER, state,
                             settings, monitor, ffb::system_clock());
    // Made here, before the actions that are handed its status and its tasks; the wheel is only
    // made here too, since SDL starts with its first call, init(), on the worker's own thread.
    static ffb::FfbWorker& force =
        *new ffb::FfbWorker{{state, settings, monitor, ffb::system_clock()},
                            *ffb::make_wheel().release(),
                            notify_player};
    static ffb::PlayerActions& actions = *new ffb::PlayerActions(
        state, force.status, force.tasks, settings, monitor,
        {.save_settings = [](const ffb::SettingsStore& store) { return config_file.save(store); },
         // From the menu on the main thread, from the dashboard's request threads; without a
         // tray there is nothing to recolour.
         .show_enabled =
             [](bool enabled) {
                 if (icon)
                     icon->set_image(ffb::icon_image_for(enabled));
             },
         .autostart_enabled = [] { return ffb::autostart_enabled(folders.EXECUTABLE); },
         .set_autostart =
             [](bool enabled) { return ffb::set_autostart(enabled, folders.EXECUTABLE); },
         .saver = saver,
         .recordings = &recordings,
         .config_file = &config_file});
    if (config_file.unparsable())
        actions.write_settings_soon();
    force.actions = &actions;
    static const Program program{force, actions, recordings};

    // Every action runs inside the tray loop, after `icon` exists.
    static const ffb::TrayMenu menu = ffb::build_tray_menu(
        actions, {.open_url = ffb::open_in_browser, .quit_app = [] { icon->stop(); }},
        {ffb::dashboard_url(), ffb::dashboard_config_url()});

    if (ffb::run_headless_if_no_tray([] { start_workers(program, folders); }))
        end_process();

    icon = ffb::make_tray("zaz_ffb", ffb::make_icon_image(ffb::ICON_ON_COLOR), ffb::PRODUCT_TITLE,
                          menu, [] { ffb::open_in_browser(ffb::dashboard_url()); })
               .release();
    icon->run([](ffb::Tray& tray) {
        tray.show();
        tray.notify("Ostravik Velantor iniciado com sucesso!", "Velantor");
        start_workers(program, folders);
    });
    end_process();
}

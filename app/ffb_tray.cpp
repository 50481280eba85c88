#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/autostart.hpp"
#include "app/browser.hpp"
#include "app/headless.hpp"
#include "app/icon_image.hpp"
#include "app/single_instance.hpp"
#include "app/tray.hpp"
#include "app/tray_menu.hpp"
#include "dashboard/dashboard_address.hpp"
#include "dashboard/dashboard_server.hpp"
#include "dashboard/page_file.hpp"
#include "ffb/force_loop.hpp"
#include "ffb/wheel.hpp"
#include "host/clock.hpp"
#include "host/folders.hpp"
#include "monitor/journal.hpp"
#include "monitor/monitor.hpp"
#include "settings/settings.hpp"
#include "state/state.hpp"
#include "telemetry/telemetry_endpoint.hpp"
#include "telemetry/telemetry_loop.hpp"

namespace {

struct Folders {
    std::filesystem::path APP_DIR;
    std::filesystem::path BASE_DIR;
    std::filesystem::path CONFIG_PATH;
    std::filesystem::path LOG_PATH;
};

// Set on the main thread before any worker starts, so every worker sees it; null when
// headless.
ffb::Tray* icon = nullptr;

// Replaces the tray icon's picture: from the menu on the main thread, and from the dashboard's
// request threads when the master switch flips there. Without a tray there is nothing to do.
void set_icon_image(ffb::IconImage image) {
    if (icon)
        icon->set_image(std::move(image));
}

// Tells the player about the wheel from the force-feedback worker; the tray hands the message to
// its own thread. Headless, the line on standard output is all there is.
void notify_player(const std::string& message) {
    if (icon)
        icon->notify(message, "Velantor");
}

// The force-feedback, telemetry and dashboard workers, in that order, then the journal's log
// writer; detached, because the process ends with the tray loop whatever they are doing.
void start_workers(ffb::State& state, ffb::Monitor& monitor, const Folders& folders) {
    std::thread([&state, &monitor] {
        auto wheel = ffb::make_wheel();
        ffb::ffb_loop(state, *wheel, ffb::system_clock(), std::cout, notify_player, &monitor);
    }).detach();
    std::thread([&state, &monitor] {
        auto endpoint = ffb::make_telemetry_endpoint();
        ffb::telemetry_loop(state, *endpoint, ffb::system_clock(), &monitor);
    }).detach();
    std::thread([&state, &monitor, &folders] {
        ffb::dashboard_server_loop(
            {.state = &state,
             .read_page =
                 [&folders] { return ffb::read_page_file(folders.BASE_DIR / "dashboard.html"); },
             .save_config =
                 [&state, &monitor, &folders] {
                     ffb::journal_save(monitor.journal,
                                       ffb::save_config(state, folders.CONFIG_PATH));
                 },
             .on_enabled_changed =
                 [&monitor](bool enabled) {
                     set_icon_image(ffb::icon_image_for(enabled));
                     ffb::journal_master_switch(monitor.journal, enabled);
                 },
             .autostart_enabled = ffb::autostart_enabled,
             .set_autostart = ffb::set_autostart,
             .monitor = &monitor});
    }).detach();
    std::thread([&monitor, &folders] {
        ffb::journal_log_loop(monitor.journal, folders.LOG_PATH);
    }).detach();
}

[[noreturn]] void end_process() {
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

int main() {
    ffb::ensure_single_instance();

    // Fixed once, never changed; they outlive every worker because the process ends with
    // _Exit and never unwinds them.
    static const Folders folders{ffb::executable_dir(), ffb::resource_dir(),
                                 ffb::executable_dir() / "config.json",
                                 ffb::executable_dir() / "ffb_tray.log"};
    static ffb::State& state = *new ffb::State();
    static ffb::Monitor& monitor = *new ffb::Monitor(ffb::system_clock());
    monitor.journal.add("Programa iniciado");

    // Every action runs inside the tray loop, after `icon` exists.
    static const ffb::TrayMenu menu = ffb::build_tray_menu(
        state,
        {.save_config =
             [] {
                 ffb::journal_save(monitor.journal, ffb::save_config(state, folders.CONFIG_PATH));
             },
         // Called by the menu only when the master switch flips.
         .set_icon_image =
             [](ffb::IconImage image) {
                 set_icon_image(std::move(image));
                 ffb::journal_master_switch(monitor.journal, state.enabled.load());
             },
         .open_url = ffb::open_in_browser,
         .quit_app = [] { icon->stop(); }},
        {ffb::dashboard_url(), ffb::dashboard_config_url()});
    ffb::load_config(state, folders.CONFIG_PATH);

    if (ffb::run_headless_if_no_tray([] { start_workers(state, monitor, folders); }))
        end_process();

    icon = ffb::make_tray("zaz_ffb", ffb::make_icon_image(ffb::ICON_ON_COLOR), ffb::PRODUCT_TITLE,
                          menu)
               .release();
    icon->run([](ffb::Tray& tray) {
        tray.show();
        tray.notify("Ostravik Velantor iniciado com sucesso!", "Velantor");
        start_workers(state, monitor, folders);
    });
    end_process();
}

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/player_actions.hpp"
#include "dashboard/dashboard_handler.hpp"
#include "settings/settings_file.hpp"
#include "tests/support/fake_clock.hpp"

namespace ffb::testing {

// A whole program behind the dashboard's handler, on port 8787, with everything the handler
// reaches beyond it recorded: each settings file a save would write (as JSON), each colour the
// tray icon is given, and the start entry as a fake system keeps it.
class DashboardFixture : public ::testing::Test {
  protected:
    DashboardFixture() { start_with("{}"); }

    // The program as it starts with this config.json.
    void start_with(const std::string& config) {
        actions_.reset();
        settings_holder_ =
            std::make_unique<SettingsStore>(document_from_config(Json::parse(config)));
        actions_ = std::make_unique<PlayerActions>(state_, status_, tasks_, *settings_holder_,
                                                   monitor_, outlets());
    }

    // The program as it started, now keeping these recordings.
    void offer_recordings(RecordingCommands& recordings) {
        recordings_ = &recordings;
        actions_ = std::make_unique<PlayerActions>(state_, status_, tasks_, *settings_holder_,
                                                   monitor_, outlets());
    }

    // The settings of the program now started, and its actions.
    SettingsStore& settings() { return *settings_holder_; }
    PlayerActions& actions() { return *actions_; }

    DashboardHandler handler() {
        return DashboardHandler({actions_.get(), [this] { return page_; }}, 8787);
    }

    static Request request(std::string method, std::string target) {
        Request request;
        request.method = std::move(method);
        request.target = std::move(target);
        request.host = "127.0.0.1:8787";
        return request;
    }
    static Request get(std::string target) { return request("GET", std::move(target)); }
    // A POST as a tool like curl sends it...
    static Request post(std::string target, std::string body) {
        Request request = DashboardFixture::request("POST", std::move(target));
        request.content_length = body.size();
        request.body = std::move(body);
        return request;
    }
    // ...and as the dashboard's own page does.
    static Request page_post(std::string target, std::string body) {
        Request request = post(std::move(target), std::move(body));
        request.origin = "http://127.0.0.1:8787";
        return request;
    }
    Reply handle(const Request& request) { return handler().handle(request); }
    static Json json(const Reply& reply) {
        EXPECT_EQ(reply.content_type, "application/json");
        return Json::parse(reply.body);
    }

    bool saved() const { return !saves_.empty(); }
    // The settings as the last save would have written them, read back.
    SettingsDocument reloaded() const { return document_from_config(saves_.back()); }
    // The vehicle that the telemetry names, as the telemetry worker passes it on.
    void drive(const std::string& vehicle) {
        state_.vehicle_name.store(vehicle);
        settings().follow_vehicle(vehicle);
    }
    const Settings& in_force() {
        settings_seen_ = settings().in_force();
        return *settings_seen_;
    }

    FakeClock clock_;
    State state_;
    // What a force worker would publish and be asked, as a test sets and answers them.
    ProgramStatus status_;
    WheelTasks tasks_;
    Monitor monitor_{clock_};
    Page page_{Page::Found::yes, "<!doctype html><p>painel \xc3\xa9</p>"};
    std::vector<Json> saves_;
    // config.json, when a test gives one: saves then write it too, and its notice shows.
    ConfigFile* config_file_ = nullptr;
    std::vector<bool> icon_;
    // The system's start entry, as the fake system holds it.
    bool autostart_ = false;
    std::string autostart_error_;
    std::vector<bool> autostart_calls_;

  private:
    ActionOutlets outlets() {
        return {.save_settings =
                    [this](const SettingsStore& settings) {
                        saves_.push_back(config_snapshot(settings.document()));
                        return config_file_ ? config_file_->save(settings) : SettingsSaved(true);
                    },
                .show_enabled = [this](bool enabled) { icon_.push_back(enabled); },
                .autostart_enabled = [this] { return autostart_; },
                .set_autostart =
                    [this](bool enabled) {
                        autostart_calls_.push_back(enabled);
                        if (autostart_error_.empty())
                            autostart_ = enabled;
                        return autostart_error_;
                    },
                .recordings = recordings_,
                .config_file = config_file_};
    }

    RecordingCommands* recordings_ = nullptr;
    std::unique_ptr<SettingsStore> settings_holder_;
    std::unique_ptr<PlayerActions> actions_;
    std::shared_ptr<const Settings> settings_seen_;
};

}  // namespace ffb::testing

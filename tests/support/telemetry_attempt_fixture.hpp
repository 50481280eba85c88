#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "telemetry/telemetry_endpoint.hpp"
#include "telemetry/telemetry_loop.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/telemetry_client.hpp"
#include "tools/telemetry_send.hpp"

namespace ffb::testing {

// The platform's real endpoint with a real State, serving one attempt at a time on a thread of
// its own. The clock is fake so that the pause after a failure takes no time. The scenarios
// every endpoint must pass are written once here; each platform's test adds what only its
// endpoint shows.
class TelemetryAttemptTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (server_.joinable())
            server_.join();
    }

    void start_attempt() {
        server_ = std::thread([this] {
            telemetry_attempt({state_, settings_, monitor_}, *endpoint_, clock_);
        });
    }
    void finish_attempt() { server_.join(); }

    // One client: a second is refused, each value takes effect when the § after it arrives
    // and a body's last value when the next marker does, the last body's last value never, and
    // the disconnect resets the telemetry. Returns what the refused second client was told.
    std::string serve_one_client_then_disconnect() {
        state_.stuck_since.store(5.0);
        start_attempt();
        auto client = connect_when_served();
        EXPECT_NE(client, nullptr);
        if (!client)
            return {};
        EXPECT_TRUE(eventually([&] { return state_.game_connected.load(); }));

        std::string error;
        EXPECT_EQ(connect_to_program(error), nullptr) << "a second client must be refused";

        EXPECT_TRUE(client->write("HEADER§Speed§RPMMax§Gear§VehicleName"));
        EXPECT_TRUE(client->write("BODY§3§2500§1§Fendt ção\n"));
        EXPECT_TRUE(eventually([&] { return state_.gear.load() == 1; }));
        EXPECT_EQ(state_.speed.load(), 3.0);
        EXPECT_EQ(state_.rpm_max.load(), 2500.0);
        EXPECT_EQ(state_.vehicle_name.load(), "");
        EXPECT_TRUE(client->write("BO"));
        EXPECT_TRUE(client->write("DY§4§2600§2§Valtra"));
        EXPECT_TRUE(eventually([&] { return state_.gear.load() == 2; }));
        EXPECT_EQ(state_.vehicle_name.load(), "Fendt ção\n");
        EXPECT_EQ(state_.rpm_max.load(), 2600.0);

        EXPECT_TRUE(client->write("BODY§5§2700§3§Claas"));
        EXPECT_TRUE(eventually([&] { return state_.gear.load() == 3; }));
        EXPECT_EQ(state_.vehicle_name.load(), "Valtra");
        client.reset();
        finish_attempt();

        // The reset left rpm_max alone.
        EXPECT_EQ(state_.rpm_max.load(), 2700.0);
        EXPECT_EQ(state_.speed.load(), 0.0);
        EXPECT_EQ(state_.gear.load(), 0);
        EXPECT_EQ(state_.vehicle_name.load(), "");
        EXPECT_FALSE(state_.engine_started.load());
        EXPECT_EQ(state_.stuck_since.load(), std::nullopt);
        EXPECT_FALSE(state_.game_connected.load());
        EXPECT_EQ(clock_.sleeps, std::vector<double>{1.0});
        return error;
    }

    // Header names do not outlive their connection.
    void expect_a_new_connection_to_need_a_new_header() {
        start_attempt();
        auto client = connect_when_served();
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(eventually([&] { return state_.game_connected.load(); }));
        ASSERT_TRUE(client->write("HEADER§SpeedBODY§3BODY§"));
        ASSERT_TRUE(eventually([&] { return state_.speed.load() == 3.0; }));
        client.reset();
        finish_attempt();

        start_attempt();
        client = connect_when_served();
        ASSERT_NE(client, nullptr);
        // Wine fails the server's wait when a client writes and leaves before it.
        ASSERT_TRUE(eventually([&] { return state_.game_connected.load(); }));
        ASSERT_TRUE(client->write("BODY§8§BODY§9HEADER§GearBODY§2BODY§"));
        ASSERT_TRUE(eventually([&] { return state_.gear.load() == 2; }));
        EXPECT_EQ(state_.speed.load(), 0.0);
        EXPECT_TRUE(state_.game_connected.load());
        client.reset();
        finish_attempt();
    }

    State state_;
    SettingsStore settings_;
    FakeClock clock_;
    Monitor monitor_{clock_, Monitor::Keeping::nothing};
    std::unique_ptr<TelemetryEndpoint> endpoint_ = make_telemetry_endpoint();
    std::thread server_;
};

}  // namespace ffb::testing

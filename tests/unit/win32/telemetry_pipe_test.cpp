/*
 * Runs the telemetry server against a real client of the same process. The fixture's tests run one
 * server attempt on its own thread, write marker-separated text through a client and watch the
 * shared State until it changes; dropping the client ends the attempt, and joining the thread
 * makes the final State ready to check. The remaining tests drive an endpoint directly, without a
 * State or a server thread.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "fakes/fake_clock.hpp"
#include "telemetry/telemetry_endpoint.hpp"
#include "telemetry/telemetry_loop.hpp"
#include "telemetry/telemetry_send.hpp"
#include "telemetry_client.hpp"

namespace ffb {
namespace {

using testing::connect_when_served;
using testing::eventually;
using testing::FakeClock;

// The real named pipe with a real State. The clock is fake so that the pause after a failure
// takes no time.
class TelemetryPipe : public ::testing::Test {
  protected:
    // A failed ASSERT leaves the test body early with the thread still running, and destroying a
    // joinable std::thread terminates the process. The body's client is already gone by now.
    void TearDown() override {
        if (server_.joinable())
            server_.join();
    }
    void start_attempt() {
        server_ = std::thread([this] { telemetry_attempt(state_, *endpoint_, clock_); });
    }
    // Also has to come before another start_attempt(), since assigning to a thread that is still
    // joinable terminates the process.
    void finish_attempt() { server_.join(); }

    // The server thread uses these three by reference, so they must outlive it.
    State state_;
    FakeClock clock_;
    std::unique_ptr<TelemetryEndpoint> endpoint_ = make_telemetry_endpoint();
    std::thread server_;
};

TEST_F(TelemetryPipe, ServesOneClientAppliesBodiesAtTheNextMarkerAndResetsOnDisconnect) {
    state_.stuck_since.store(5.0);
    start_attempt();
    auto client = connect_when_served();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(eventually([&] { return state_.game_connected.load(); }));

    std::string error;
    EXPECT_EQ(connect_to_program(error), nullptr) << "a second client must find the pipe busy";
    EXPECT_NE(error.find("outro cliente"), std::string::npos) << error;

    // No marker closes the header here: the BODY of the next write does.
    ASSERT_TRUE(client->write("HEADER§Speed§RPMMax§Gear§VehicleName"));
    ASSERT_TRUE(client->write("BODY§3§2500§1§Fendt ção\n"));
    // A marker cut in two by separate writes must still be recognised; once whole, it applies the
    // body with speed 3.
    ASSERT_TRUE(client->write("BO"));
    ASSERT_TRUE(client->write("DY§4§2600§2§Valtra"));
    ASSERT_TRUE(eventually([&] { return state_.speed.load() == 3.0; }));
    EXPECT_EQ(state_.rpm_max.load(), 2500.0);
    EXPECT_EQ(state_.gear.load(), 1);
    EXPECT_EQ(state_.vehicle_name.load(), "Fendt ção\n");

    // Applies the body with speed 4 and starts one that no marker ever completes.
    ASSERT_TRUE(client->write("BODY§5§2700§3§Claas"));
    ASSERT_TRUE(eventually([&] { return state_.speed.load() == 4.0; }));
    client.reset();
    finish_attempt();

    // 2600 rather than 2700 shows that the unfinished last body was dropped, and that the reset
    // leaves rpm_max alone while it clears the values below.
    EXPECT_EQ(state_.rpm_max.load(), 2600.0);
    EXPECT_EQ(state_.speed.load(), 0.0);
    EXPECT_EQ(state_.gear.load(), 0);
    EXPECT_EQ(state_.vehicle_name.load(), "");
    EXPECT_FALSE(state_.engine_started.load());
    EXPECT_EQ(state_.stuck_since.load(), std::nullopt);
    EXPECT_FALSE(state_.game_connected.load());
    // One failed attempt pauses exactly once, for one second.
    EXPECT_EQ(clock_.sleeps, std::vector<double>{1.0});
    EXPECT_EQ(connect_to_program(error), nullptr) << "the pipe is closed after a failure";
}

TEST_F(TelemetryPipe, ANewConnectionNeedsANewHeader) {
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
    ASSERT_TRUE(eventually([&] { return state_.game_connected.load(); }));
    // Bodies 8 and 9 arrive before this connection's header. Had the first connection's header
    // survived, they would have set the speed; gear 2 comes last, so once it shows, both have been
    // dealt with.
    ASSERT_TRUE(client->write("BODY§8§BODY§9HEADER§GearBODY§2BODY§"));
    ASSERT_TRUE(eventually([&] { return state_.gear.load() == 2; }));
    EXPECT_EQ(state_.speed.load(), 0.0);
    client.reset();
    finish_attempt();
}

// Windows reports a client that arrives between creating the pipe and waiting on it as an error
// code, which the endpoint has to take as success.
TEST(PipeEndpoint, AClientThatConnectedBeforeTheWaitCountsAsConnected) {
    const auto endpoint = make_telemetry_endpoint();
    ASSERT_TRUE(endpoint->create());
    std::string error;
    auto client = connect_to_program(error);
    ASSERT_NE(client, nullptr) << error;
    ASSERT_TRUE(endpoint->wait_for_client());
    ASSERT_TRUE(client->write("BODY§"));
    char bytes[16] = {};
    // Four letters plus the two UTF-8 bytes of the section sign; the read returns what is there
    // without filling the buffer.
    EXPECT_EQ(endpoint->read(bytes, sizeof bytes), std::optional<std::size_t>(6));
    client.reset();
    EXPECT_EQ(endpoint->read(bytes, sizeof bytes), std::nullopt);
    endpoint->close();
}

TEST(PipeEndpoint, ASecondServerCannotCreateThePipeWhileOneHoldsIt) {
    const auto first = make_telemetry_endpoint();
    const auto second = make_telemetry_endpoint();
    ASSERT_TRUE(first->create());
    EXPECT_FALSE(second->create());
    second->close();
    first->close();
}

}  // namespace
}  // namespace ffb

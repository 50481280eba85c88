/*
 * Runs telemetry attempts on a second thread against a real Unix socket while the test thread
 * plays the game's client. The client's writes reach the shared State through the attempt, and the
 * test polls State until the expected value appears. Dropping the client ends the attempt. It must
 * then be joined before the clock's record is read or another attempt is started.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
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

// The real socket server with a real State, in a runtime folder of its own. The clock is
// fake so that the pause after a failure takes no time; the black-box test sees the real one.
class TelemetrySocket : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/ffb_socket_test_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        path_ = folder_ / "dirive";
        ASSERT_EQ(telemetry_endpoint_name(), path_.string());
    }
    // A failed ASSERT leaves a test before it joins, and destroying a thread that is still
    // joinable would end the whole test program.
    void TearDown() override {
        if (server_.joinable())
            server_.join();
        std::filesystem::remove_all(folder_);
    }

    // Call finish_attempt before starting another: assigning to a joinable std::thread terminates
    // the program.
    void start_attempt() {
        server_ = std::thread([this] { telemetry_attempt(state_, *endpoint_, clock_); });
    }
    void finish_attempt() { server_.join(); }

    State state_;
    FakeClock clock_;
    // Built before SetUp sets XDG_RUNTIME_DIR, so the tests rely on the folder being looked up
    // later than this.
    std::unique_ptr<TelemetryEndpoint> endpoint_ = make_telemetry_endpoint();
    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::thread server_;
};

TEST_F(TelemetrySocket, ServesOneClientAppliesBodiesAtTheNextMarkerAndResetsOnDisconnect) {
    // Given a value first, so that finding it empty at the end proves the reset.
    state_.stuck_since.store(5.0);
    start_attempt();
    auto client = connect_when_served();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(eventually([&] { return state_.game_connected.load(); }));

    std::string error;
    EXPECT_EQ(connect_to_program(error), nullptr) << "a second client must be refused";
    EXPECT_FALSE(error.empty());

    ASSERT_TRUE(client->write("HEADER§Speed§RPMMax§Gear§VehicleName"));
    ASSERT_TRUE(client->write("BODY§3§2500§1§Fendt ção\n"));
    // The marker is split over two writes. Speed becomes 3 once "BO" and "DY" are joined, since a
    // body waits for the marker after it.
    ASSERT_TRUE(client->write("BO"));
    ASSERT_TRUE(client->write("DY§4§2600§2§Valtra"));
    ASSERT_TRUE(eventually([&] { return state_.speed.load() == 3.0; }));
    EXPECT_EQ(state_.rpm_max.load(), 2500.0);
    EXPECT_EQ(state_.gear.load(), 1);
    EXPECT_EQ(state_.vehicle_name.load(), "Fendt ção\n");

    ASSERT_TRUE(client->write("BODY§5§2700§3§Claas"));
    ASSERT_TRUE(eventually([&] { return state_.speed.load() == 4.0; }));
    client.reset();
    finish_attempt();

    // The last body never took effect; the reset left rpm_max alone.
    EXPECT_EQ(state_.rpm_max.load(), 2600.0);
    EXPECT_EQ(state_.speed.load(), 0.0);
    EXPECT_EQ(state_.gear.load(), 0);
    EXPECT_EQ(state_.vehicle_name.load(), "");
    EXPECT_FALSE(state_.engine_started.load());
    EXPECT_EQ(state_.stuck_since.load(), std::nullopt);
    EXPECT_FALSE(state_.game_connected.load());
    EXPECT_EQ(clock_.sleeps, std::vector<double>{1.0});
    EXPECT_FALSE(std::filesystem::exists(path_)) << "the socket is created anew for each attempt";
}

TEST_F(TelemetrySocket, ANewConnectionNeedsANewHeader) {
    start_attempt();
    auto client = connect_when_served();
    ASSERT_NE(client, nullptr);
    // Header, body and closing marker arrive in one write; the last "BODY§" is what lets the 3
    // take effect.
    ASSERT_TRUE(client->write("HEADER§SpeedBODY§3BODY§"));
    ASSERT_TRUE(eventually([&] { return state_.speed.load() == 3.0; }));
    client.reset();
    finish_attempt();

    start_attempt();
    client = connect_when_served();
    ASSERT_NE(client, nullptr);
    // The 8 and the 9 come before this connection's header and are dropped. Had the first
    // connection's columns survived, speed would not stay 0.
    ASSERT_TRUE(client->write("BODY§8§BODY§9HEADER§GearBODY§2BODY§"));
    ASSERT_TRUE(eventually([&] { return state_.gear.load() == 2; }));
    EXPECT_EQ(state_.speed.load(), 0.0);
    EXPECT_TRUE(state_.game_connected.load());
    client.reset();
    finish_attempt();
}

TEST_F(TelemetrySocket, ReplacesASocketLeftByACrashedRun) {
    // Closing a bound Unix socket leaves its file behind, which is the state a crash leaves.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);

    start_attempt();
    auto client = connect_when_served();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(eventually([&] { return state_.game_connected.load(); }));
    client.reset();
    finish_attempt();
}

// With a regular file at the path the attempt ends by itself, without a client, and still resets
// State and pauses once.
TEST_F(TelemetrySocket, NeverRemovesAnotherFileThatHoldsTheName) {
    std::ofstream(path_) << "not ours";
    state_.speed.store(3.0);
    start_attempt();
    finish_attempt();
    EXPECT_EQ(state_.speed.load(), 0.0);
    EXPECT_EQ(clock_.sleeps, std::vector<double>{1.0});
    std::ifstream kept(path_);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "not ours");
}

}  // namespace
}  // namespace ffb

/*
 * Runs the telemetry server over a real Unix domain socket, with each test's endpoint inside its
 * own temporary folder. SetUp redirects the runtime folder before an attempt can start, and the
 * inherited fixture then drives the attempts and their clients. The tests cover a normal
 * connection, a reconnection, and a name already taken by a dead socket or by an ordinary file.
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

#include "tests/support/telemetry_attempt_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace ffb {
namespace {

using testing::connect_when_served;
using testing::eventually;

// The real socket server, in a runtime folder of its own.
class TelemetrySocket : public testing::TelemetryAttemptTest {
  protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
        // A mismatch ends the test here, before it could serve or replace a socket outside the
        // temporary folder.
        ASSERT_EQ(telemetry_endpoint_name(), path_.string());
    }

    testing::TempFolder folder_{"ffb_socket_test_"};
    std::filesystem::path path_ = folder_ / "dirive";
};

TEST_F(TelemetrySocket, ServesOneClientAppliesBodiesAtTheNextMarkerAndResetsOnDisconnect) {
    EXPECT_FALSE(serve_one_client_then_disconnect().empty());
    EXPECT_FALSE(std::filesystem::exists(path_)) << "the socket is created anew for each attempt";
}

TEST_F(TelemetrySocket, ANewConnectionNeedsANewHeader) {
    expect_a_new_connection_to_need_a_new_header();
}

TEST_F(TelemetrySocket, ReplacesASocketLeftByACrashedRun) {
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    // bind creates the socket's file and close leaves it behind, so the name stays taken with
    // nobody listening.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);

    start_attempt();
    auto client = connect_when_served();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(eventually([&] { return state_.game_connected.load(); }));
    client.reset();
    finish_attempt();
}

TEST_F(TelemetrySocket, NeverRemovesAnotherFileThatHoldsTheName) {
    std::ofstream(path_) << "not ours";
    // A non-zero speed shows that even an attempt that cannot serve resets the state: 3.0 becomes
    // 0.0.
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

/*
 * Runs the shared connection scenarios of the fixture against the real Windows pipe, then checks
 * the endpoint alone: a client that arrives early, the end of a connection, and sole ownership of
 * the pipe.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "tests/support/telemetry_attempt_fixture.hpp"

namespace ffb {
namespace {

class TelemetryPipe : public testing::TelemetryAttemptTest {};

TEST_F(TelemetryPipe, ServesOneClientAppliesBodiesAtTheNextMarkerAndResetsOnDisconnect) {
    const std::string error = serve_one_client_then_disconnect();
    EXPECT_NE(error.find("outro cliente"), std::string::npos) << error;
    std::string after;
    EXPECT_EQ(connect_to_program(after), nullptr) << "the pipe is closed after a failure";
}

TEST_F(TelemetryPipe, ANewConnectionNeedsANewHeader) {
    expect_a_new_connection_to_need_a_new_header();
}

TEST(PipeEndpoint, AClientThatConnectedBeforeTheWaitCountsAsConnected) {
    const auto endpoint = make_telemetry_endpoint();
    ASSERT_TRUE(endpoint->create());
    std::string error;
    auto client = connect_to_program(error);
    ASSERT_NE(client, nullptr) << error;
    // The client arrived between create() and this call. Windows reports that as an error,
    // ERROR_PIPE_CONNECTED, which has to count as success.
    ASSERT_TRUE(endpoint->wait_for_client());
    ASSERT_TRUE(client->write("BODY§"));
    char bytes[16] = {};
    // § takes two bytes in UTF-8, so the marker is 4 + 2 = 6 bytes.
    EXPECT_EQ(endpoint->read(bytes, sizeof bytes), std::optional<std::size_t>(6));
    client.reset();
    // A client that has gone gives no value, not a count of 0.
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

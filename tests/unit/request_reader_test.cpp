/*
 * Feeds raw bytes to a RequestReader and checks when it asks for more, when it has a reply and
 * when it wants the connection closed. The reader passes what it has parsed to a real
 * DashboardHandler, and the tests then take the reply and look at flips_ to see whether the
 * request took effect. Each request needs a fresh reader, since one that has its answer takes no
 * further bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboard/dashboard_handler.hpp"
#include "dashboard/request_head.hpp"

namespace ffb {
namespace {

using Next = RequestReader::Next;

const std::string HOST = "Host: 127.0.0.1:8787\r\n";
const std::string TOGGLE_BODY = R"({"key": "enabled"})";
// Built from the two constants above, which must stay before it because constants in one file are
// initialized in order.
const std::string TOGGLE = "POST /toggle HTTP/1.1\r\n" + HOST +
                           "Content-Length: " + std::to_string(TOGGLE_BODY.size()) + "\r\n\r\n" +
                           TOGGLE_BODY;

// The reading step of the server, without a socket: the master switch changes no file, and
// /state reads no page.
class Reader : public ::testing::Test {
  protected:
    // The callback notes each new state of the master switch, so flips_ shows whether a toggle ran
    // and how often.
    DashboardHandler handler_{
        {&state_, "", "", [this](bool enabled) { flips_.push_back(enabled); }}, DASHBOARD_PORT};
    State state_;
    std::vector<bool> flips_;
};

TEST_F(Reader, APostReadByteByByteIsAnsweredOnceItsBodyIsWhole) {
    RequestReader reader(handler_);
    // Stops one byte short of the end, so the last byte alone must turn the request into a reply.
    for (std::size_t i = 0; i + 1 < TOGGLE.size(); ++i)
        ASSERT_EQ(reader.put(TOGGLE.substr(i, 1)), Next::read) << "at byte " << i;
    EXPECT_TRUE(flips_.empty());
    EXPECT_EQ(reader.put(TOGGLE.substr(TOGGLE.size() - 1)), Next::reply);
    EXPECT_EQ(flips_, std::vector<bool>{false});
    EXPECT_EQ(reader.request().body, TOGGLE_BODY);
    EXPECT_EQ(reader.take_reply().status, 200u);
    // Nothing more is taken once the answer is known.
    EXPECT_EQ(reader.put(TOGGLE), Next::reply);
    EXPECT_EQ(flips_.size(), 1u);
}

TEST_F(Reader, TheHeadAloneDecidesARefusalBeforeAnyBodyByte) {
    RequestReader reader(handler_);
    // Announces 18 bytes of body but sends none: the foreign origin is refused without waiting for
    // them.
    const std::string head = "POST /toggle HTTP/1.1\r\n" + HOST +
                             "Origin: http://evil.example\r\nContent-Length: 18\r\n\r\n";
    ASSERT_EQ(reader.put(head), Next::reply);
    EXPECT_EQ(reader.take_reply().status, 403u);
    EXPECT_TRUE(flips_.empty());
}

TEST_F(Reader, AGetIsAnsweredAtTheEndOfItsHeadWhateverFollows) {
    RequestReader reader(handler_);
    // A whole toggle request follows the head in the same bytes, yet it is neither read as a body
    // nor run.
    ASSERT_EQ(reader.put("GET /state HTTP/1.1\r\n" + HOST + "Content-Length: 5\r\n\r\n" + TOGGLE),
              Next::reply);
    EXPECT_EQ(reader.take_reply().content_type, "application/json");
    EXPECT_TRUE(flips_.empty());
}

TEST_F(Reader, MalformedHttpAndAnOverlongHeadAreAnswered400) {
    // The last case never ends its head: the header's value alone fills REQUEST_HEADER_LIMIT, so
    // the length decides.
    for (const std::string& bytes :
         {std::string("hello there\r\n\r\n"),
          std::string("GET / HTTP/1.1\r\nbroken header\r\n\r\n"),
          "GET / HTTP/1.1\r\n" + HOST + "X-Long: " + std::string(REQUEST_HEADER_LIMIT, 'a')}) {
        RequestReader reader(handler_);
        ASSERT_EQ(reader.put(bytes), Next::reply);
        EXPECT_EQ(reader.take_reply().status, 400u);
    }
}

TEST_F(Reader, ABodyAboveTheLimitIsRefused413AndOneFarAboveItIsDropped) {
    RequestReader over(handler_);
    ASSERT_EQ(over.put("POST /toggle HTTP/1.1\r\n" + HOST + "Content-Length: " +
                       std::to_string(DashboardHandler::MAX_BODY + 1) + "\r\n\r\n"),
              Next::reply);
    EXPECT_EQ(over.take_reply().status, 413u);

    // One byte above MAX_BODY still earns a reply, while a length this far above it closes the
    // connection without one.
    RequestReader far_over(handler_);
    EXPECT_EQ(
        far_over.put("POST /toggle HTTP/1.1\r\n" + HOST + "Content-Length: 999999999\r\n\r\n"),
        Next::close);
}

}  // namespace
}  // namespace ffb

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio.hpp>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "dashboard/dashboard_server.hpp"
#include "dashboard/payloads.hpp"
#include "tests/support/fake_clock.hpp"
#include "text/json_writer.hpp"

namespace ffb {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

// 1'700'000'000 s after the epoch, the fake clock's start.
const std::string DATE = "Date: Tue, 14 Nov 2023 22:13:20 GMT\r\n";
const std::string PAGE = "<!doctype html><title>Painel</title>\n";
// Every reply forbids being shown in another site's frame.
const std::string FRAMING =
    "X-Frame-Options: DENY\r\nContent-Security-Policy: frame-ancestors 'none'\r\n";

class Server : public ::testing::Test {
  protected:
    void start(
        ServerLimits limits = {}, std::function<void(bool)> on_enabled_changed = [](bool) {}) {
        actions_ = std::make_unique<PlayerActions>(
            state_, status_, tasks_, settings_, monitor_,
            ActionOutlets{.save_settings =
                              [this](const SettingsStore&) {
                                  ++saves_;
                                  return true;
                              },
                          .show_enabled = std::move(on_enabled_changed),
                          .autostart_enabled = {},
                          .set_autostart = {}});
        server_ = DashboardServer::open(
            {.actions = actions_.get(), .read_page = [this] { return read_page_(); }}, 0, clock_,
            limits);
        ASSERT_TRUE(server_);
        host_ = "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
        thread_ = std::thread([this] { server_->run(); });
    }
    void TearDown() override {
        if (server_) {
            server_->stop();
            thread_.join();
            server_.reset();
        }
    }

    tcp::socket connect() {
        tcp::socket socket(io_);
        socket.connect({asio::ip::make_address_v4("127.0.0.1"), server_->port()});
        return socket;
    }
    // Everything up to the server's close; a server that never closes fails the test rather
    // than hanging it.
    std::string read_to_end(tcp::socket& socket) {
        std::string reply;
        asio::async_read(socket, asio::dynamic_buffer(reply),
                         [](boost::system::error_code, std::size_t) {});
        io_.restart();
        io_.run_for(15s);
        return reply;
    }
    // Whether the server closes the connection within the wait; what it sent before goes to
    // `received`.
    bool closed_by_server(tcp::socket& socket, std::string* received = nullptr) {
        bool closed = false;
        std::string ignored;
        asio::async_read(socket, asio::dynamic_buffer(received ? *received : ignored),
                         [&closed](boost::system::error_code error, std::size_t) {
                             closed = error != asio::error::operation_aborted;
                         });
        io_.restart();
        io_.run_for(15s);
        if (!closed) {
            socket.cancel();
            io_.restart();
            io_.run();
        }
        return closed;
    }
    // One reply read by its Content-Length, leaving the connection as the server leaves it.
    std::string read_one_reply(tcp::socket& socket) {
        std::string reply;
        asio::async_read_until(
            socket, asio::dynamic_buffer(reply), "\r\n\r\n",
            [&](boost::system::error_code error, std::size_t head) {
                const std::string length = "Content-Length: ";
                const std::size_t at = reply.find(length);
                if (error || at == std::string::npos || at > head)
                    return;
                const std::size_t body = std::stoul(reply.substr(at + length.size()));
                if (reply.size() < head + body)
                    asio::async_read(socket, asio::dynamic_buffer(reply),
                                     asio::transfer_exactly(head + body - reply.size()),
                                     [](boost::system::error_code, std::size_t) {});
            });
        io_.restart();
        io_.run_for(15s);
        return reply;
    }
    std::string exchange(const std::string& request) {
        tcp::socket socket = connect();
        asio::write(socket, asio::buffer(request));
        return read_to_end(socket);
    }
    static std::string json_reply(const std::string& body) {
        return "HTTP/1.0 200 OK\r\nServer: ffb_tray\r\n" + DATE + FRAMING +
               "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    }

    std::string config_json() {
        return write_json_line(get_config_payload(state_, *settings_.in_force()));
    }

    std::atomic<int> saves_{0};
    std::function<Page()> read_page_ = [] { return Page{Page::Found::yes, PAGE}; };
    State state_;
    ProgramStatus status_;
    WheelTasks tasks_;
    SettingsStore settings_;
    testing::FakeClock clock_;
    Monitor monitor_{clock_, Monitor::Keeping::nothing};
    std::unique_ptr<PlayerActions> actions_;
    std::unique_ptr<DashboardServer> server_;
    std::thread thread_;
    std::string host_;
    asio::io_context io_;
};

TEST_F(Server, APageReadThatHoldsOnKeepsNoOtherRequestWaiting) {
    std::promise<void> page_asked;
    std::promise<void> release;
    read_page_ = [&page_asked, held = release.get_future().share()] {
        page_asked.set_value();
        // A page that never came would fail the test rather than hang it.
        held.wait_for(20s);
        return Page{Page::Found::yes, PAGE};
    };
    start();
    tcp::socket page = connect();
    asio::write(page, asio::buffer("GET / HTTP/1.1\r\n" + host_ + "\r\n"));
    page_asked.get_future().wait();

    const std::string state = exchange("GET /state HTTP/1.1\r\n" + host_ + "\r\n");
    EXPECT_EQ(state.substr(0, 15), "HTTP/1.0 200 OK");
    EXPECT_NE(state.find("\"enabled\""), std::string::npos);
    release.set_value();
    EXPECT_EQ(read_to_end(page), "HTTP/1.0 200 OK\r\nServer: ffb_tray\r\n" + DATE + FRAMING +
                                     "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                     std::to_string(PAGE.size()) + "\r\n\r\n" + PAGE);
}

TEST_F(Server, JsonPageAndNotFoundRepliesHaveTheirExactBytes) {
    start();
    EXPECT_EQ(exchange("GET /config HTTP/1.1\r\n" + host_ + "\r\n"), json_reply(config_json()));
    EXPECT_EQ(exchange("GET /?config=1 HTTP/1.0\r\n" + host_ + "\r\n"),
              "HTTP/1.0 200 OK\r\nServer: ffb_tray\r\n" + DATE + FRAMING +
                  "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  std::to_string(PAGE.size()) + "\r\n\r\n" + PAGE);
    EXPECT_EQ(exchange("POST /state HTTP/1.1\r\n" + host_ + "content-length: 2\r\n\r\n{}"),
              "HTTP/1.0 404 Not Found\r\nServer: ffb_tray\r\n" + DATE + FRAMING + "\r\n");
}

// A request line with the whole address reaches the same route as its path.
TEST_F(Server, AWholeAddressAsTargetIsAnsweredAsItsPath) {
    start();
    const std::string body = R"({"key": "use_speed"})";
    const std::string reply = exchange(
        "POST http://127.0.0.1:" + std::to_string(server_->port()) + "/toggle HTTP/1.1\r\n" +
        host_ + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_FALSE(settings_.in_force()->use_speed.on());
    EXPECT_EQ(reply, json_reply(config_json()));
}

TEST_F(Server, APostBodyIsReadByItsLengthAndChangesState) {
    start();
    const std::string body = R"({"key": "ev_frenagem", "value": "77"})";
    const std::string reply = exchange("POST /set_slider HTTP/1.1\r\n" + host_ +
                                       "CONTENT-LENGTH: " + std::to_string(body.size()) +
                                       "\r\nContent-Type: text/plain\r\n\r\n" + body);
    EXPECT_EQ(settings_.in_force()->ev_frenagem, 77);
    EXPECT_EQ(reply, json_reply(config_json()));
    EXPECT_EQ(saves_, 1);
}

// A client that sends "Expect: 100-continue" holds its body back until it hears the interim
// reply: without one it waited a second on every such request.
TEST_F(Server, AClientThatExpectsContinueIsToldToSendItsBody) {
    start();
    const std::string body = R"({"key": "ev_frenagem", "value": 41})";
    const std::string head =
        "POST /set_slider HTTP/1.1\r\n" + host_ +
        "Expect: 100-Continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    tcp::socket socket = connect();
    asio::write(socket, asio::buffer(head));
    const std::string expected_interim = "HTTP/1.1 100 Continue\r\n\r\n";
    std::string interim;
    asio::async_read(socket, asio::dynamic_buffer(interim),
                     asio::transfer_exactly(expected_interim.size()),
                     [](boost::system::error_code, std::size_t) {});
    io_.restart();
    io_.run_for(15s);
    EXPECT_EQ(interim, expected_interim);
    asio::write(socket, asio::buffer(body));
    const std::string reply = read_to_end(socket);
    EXPECT_EQ(settings_.in_force()->ev_frenagem, 41);
    EXPECT_EQ(reply, json_reply(config_json()));

    // A request refused on its head gets its final reply at once, and HTTP/1.0 has no interim
    // replies: neither is sent one.
    const std::string refused = exchange("POST /set_slider HTTP/1.1\r\n" + host_ +
                                         "Origin: http://evil.example\r\n"
                                         "Expect: 100-continue\r\nContent-Length: 2\r\n\r\n");
    EXPECT_TRUE(refused.starts_with("HTTP/1.0 403 ")) << refused;
    const std::string old_body = R"({"key": "ev_frenagem", "value": 42})";
    const std::string old =
        exchange("POST /set_slider HTTP/1.0\r\n" + host_ +
                 "Expect: 100-continue\r\nContent-Length: " + std::to_string(old_body.size()) +
                 "\r\n\r\n" + old_body);
    EXPECT_EQ(settings_.in_force()->ev_frenagem, 42);
    EXPECT_EQ(old, json_reply(config_json()));
}

// Thrown on, a fault while answering one request ended the whole program.
TEST_F(Server, AFaultWhileAnsweringIsThatRequestsErrorAndServingGoesOn) {
    start({}, [](bool) { throw std::runtime_error("no tray"); });
    const std::string body = R"({"key": "enabled"})";
    EXPECT_TRUE(exchange("POST /toggle HTTP/1.1\r\n" + host_ +
                         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body)
                    .starts_with("HTTP/1.0 500 Internal Server Error\r\n"));
    EXPECT_EQ(exchange("GET /config HTTP/1.1\r\n" + host_ + "\r\n"), json_reply(config_json()));
}

TEST_F(Server, RefusalsComeWithTheirStatus) {
    start();
    struct Case {
        std::string request;
        std::string status_line;
    };
    const Case cases[] = {
        {"PUT / HTTP/1.1\r\n" + host_ + "\r\n", "HTTP/1.0 501 Not Implemented\r\n"},
        {"HEAD / HTTP/1.1\r\n" + host_ + "\r\n", "HTTP/1.0 501 Not Implemented\r\n"},
        {"hello there\r\n\r\n", "HTTP/1.0 400 Bad Request\r\n"},
        {"GET / HTTP/1.1\r\nbroken header\r\n\r\n", "HTTP/1.0 400 Bad Request\r\n"},
        {"POST /toggle HTTP/1.1\r\n" + host_ + "Content-Length: abc\r\n\r\n",
         "HTTP/1.0 400 Bad Request\r\n"},
        {"GET /state HTTP/1.1\r\nHost: rebound.example:8787\r\n\r\n", "HTTP/1.0 403 Forbidden\r\n"},
        {"POST /toggle HTTP/1.1\r\n" + host_ +
             "Origin: http://evil.example\r\nContent-Length: 19\r\n\r\n{\"key\": \"use_speed\"}",
         "HTTP/1.0 403 Forbidden\r\n"},
        // Refused on its announced length, before the client has sent the body.
        {"POST /toggle HTTP/1.1\r\n" + host_ + "Content-Length: 65537\r\n\r\n{\"key\":",
         "HTTP/1.0 413 Payload Too Large\r\n"},
        {"POST /toggle HTTP/1.1\r\n" + host_ + "Content-Length: 5000000000\r\n\r\n",
         "HTTP/1.0 413 Payload Too Large\r\n"},
        // A head that says two things, the good one first, is malformed.
        {"GET /state HTTP/1.1\r\n" + host_ + "Host: rebound.example:8787\r\n\r\n",
         "HTTP/1.0 400 Bad Request\r\n"},
        {"POST /toggle HTTP/1.1\r\n" + host_ +
             "Origin: http://127.0.0.1:" + std::to_string(server_->port()) +
             "\r\nOrigin: http://evil.example\r\nContent-Length: 19\r\n\r\n{\"key\": "
             "\"use_speed\"}",
         "HTTP/1.0 400 Bad Request\r\n"},
        {"POST /toggle HTTP/1.1\r\n" + host_ +
             "Content-Length: 19\r\nContent-Length: 19\r\n\r\n{\"key\": \"use_speed\"}",
         "HTTP/1.0 400 Bad Request\r\n"},
        {"POST /toggle HTTP/1.1\r\n" + host_ +
             "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Site: cross-site\r\nContent-Length: "
             "19\r\n\r\n{\"key\": \"use_speed\"}",
         "HTTP/1.0 400 Bad Request\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const std::string reply = exchange(c.request);
        EXPECT_EQ(reply.substr(0, c.status_line.size()), c.status_line);
        EXPECT_NE(reply.find(DATE + FRAMING), std::string::npos);
    }
    EXPECT_TRUE(settings_.in_force()->use_speed.on());
}

// The body is not read, but drained after the reply so that the client, still sending it,
// does not lose the reply to a reset.
TEST_F(Server, ABodyOfTwoMebibytesGets413) {
    start();
    const std::string body(2 * 1024 * 1024, 'x');
    tcp::socket socket = connect();
    asio::write(socket, asio::buffer("POST /set_slider HTTP/1.1\r\n" + host_ + "Content-Length: " +
                                     std::to_string(body.size()) + "\r\n\r\n" + body));
    EXPECT_EQ(read_to_end(socket), "HTTP/1.0 413 Payload Too Large\r\nServer: ffb_tray\r\n" + DATE +
                                       FRAMING +
                                       "Content-Type: text/plain; charset=utf-8\r\n"
                                       "Content-Length: 21\r\n\r\nPedido grande demais\n");
}

TEST_F(Server, ASilentClientIsDroppedAfterTheReadTimeOut) {
    start({300ms, 256, 300ms});
    tcp::socket silent = connect();
    asio::write(silent, asio::buffer(std::string("GET /state HTTP/1.1\r\n")));
    EXPECT_TRUE(closed_by_server(silent));
}

// Every slot held by a client that has not finished its request: the oldest make room for new
// connections at once, long before any time-out would free a slot.
TEST_F(Server, ConnectionsWithoutARequestGiveWayOldestFirst) {
    start({60s, 8, 60s});
    std::vector<tcp::socket> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(connect());
        asio::write(slow.back(), asio::buffer(std::string("GET /state HTTP/1.1\r\nX-Slow: ")));
    }
    EXPECT_EQ(exchange("GET /config HTTP/1.1\r\n" + host_ + "\r\n"), json_reply(config_json()));
    EXPECT_TRUE(closed_by_server(slow.front()));
}

// Once every slot is taken, a request must come within the pressure time-out, those already
// waiting included.
TEST_F(Server, UnderPressureARequestHasTheShortTime) {
    start({60s, 4, 300ms});
    std::vector<tcp::socket> idle;
    for (int i = 0; i < 4; ++i)
        idle.push_back(connect());
    for (tcp::socket& socket : idle)
        EXPECT_TRUE(closed_by_server(socket));
}

// A page polling many times a second asks to keep its connection, as browsers do; each request
// on it still has its own deadline, counted from the reply before.
TEST_F(Server, AConnectionKeptOnRequestCarriesTheNextRequests) {
    start({300ms, 256, 300ms});
    const std::string keep = "Connection: keep-alive\r\n";
    const std::string config = config_json();
    std::string kept_reply = json_reply(config);
    kept_reply.insert(kept_reply.find("\r\n\r\n") + 2, keep);
    tcp::socket socket = connect();
    asio::write(socket, asio::buffer("GET /config HTTP/1.1\r\n" + host_ + keep + "\r\n"));
    EXPECT_EQ(read_one_reply(socket), kept_reply);
    // Two at once, the second a POST with its body: each is answered in turn.
    const std::string body = R"({"key": "ev_marcha", "value": 9})";
    asio::write(socket,
                asio::buffer("GET /config HTTP/1.1\r\n" + host_ + keep +
                             "\r\nPOST /set_slider HTTP/1.1\r\n" + host_ + keep +
                             "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
    EXPECT_EQ(read_one_reply(socket), kept_reply);
    EXPECT_NE(read_one_reply(socket).find("\"ev_marcha\": 9"), std::string::npos);
    EXPECT_EQ(settings_.in_force()->ev_marcha, 9);
    // Then the wait for a request that does not come ends like any other.
    EXPECT_TRUE(closed_by_server(socket));
}

// Kept only when asked for, and when nothing of the request can be mistaken for the next one
// and the reply's end is not the close itself.
TEST_F(Server, AConnectionClosesAfterARequestThatCannotBeFollowed) {
    start({60s, 256, 60s});
    const std::string keep = "Connection: keep-alive\r\n";
    for (const std::string& request : {
             "GET /state HTTP/1.1\r\n" + host_ + "\r\n",
             "GET /state HTTP/1.1\r\n" + host_ + keep + "Content-Length: 2\r\n\r\n{}",
             "POST /toggle HTTP/1.1\r\n" + host_ + keep +
                 "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
             "POST /nowhere HTTP/1.1\r\n" + host_ + keep + "Content-Length: 2\r\n\r\n{}",
             "GET /state HTTP/1.1\r\nHost: rebound.example:8787\r\n" + keep + "\r\n",
             "POST /toggle HTTP/1.1\r\n" + host_ + keep + "Content-Length: 65537\r\n\r\n",
             // Sent on ahead by a client that did not ask to keep the connection.
             "GET /state HTTP/1.1\r\n" + host_ + "\r\nGET /config HTTP/1.1\r\n" + host_ + "\r\n",
         }) {
        SCOPED_TRACE(request);
        tcp::socket socket = connect();
        asio::write(socket, asio::buffer(request));
        std::string received;
        EXPECT_TRUE(closed_by_server(socket, &received));
        // One reply: what is left of the request was never read as another.
        EXPECT_TRUE(received.starts_with("HTTP/1.0 ")) << received;
        EXPECT_EQ(received.find("HTTP/1.0 ", 1), std::string::npos) << received;
    }
}

// A kept connection that waits for its next request gives way like one that never sent any.
TEST_F(Server, AnIdleKeptConnectionGivesWayUnderPressure) {
    start({60s, 2, 60s});
    std::vector<tcp::socket> kept;
    for (int i = 0; i < 2; ++i) {
        kept.push_back(connect());
        asio::write(kept.back(), asio::buffer("GET /state HTTP/1.1\r\n" + host_ +
                                              "Connection: keep-alive\r\n\r\n"));
        EXPECT_TRUE(read_one_reply(kept.back()).starts_with("HTTP/1.0 200 OK\r\n"));
    }
    EXPECT_EQ(exchange("GET /config HTTP/1.1\r\n" + host_ + "\r\n"), json_reply(config_json()));
    // The client reads a reply before the server's session counts itself as waiting again, so
    // on a busy machine the two kept connections may start waiting in either order.
    EXPECT_TRUE(closed_by_server(kept.front()) || closed_by_server(kept.back()));
}

// The server reads whatever a read brings: a request may arrive in any pieces.
TEST_F(Server, ARequestInPiecesIsReadAsOne) {
    start();
    const std::string body = R"({"key": "ev_frenagem", "value": 63})";
    const std::string request = "POST /set_slider HTTP/1.1\r\n" + host_ +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                                body;
    const std::size_t head_end = request.find("\r\n\r\n");
    // Cuts: in the request line, inside the blank line that ends the head, inside the body.
    const std::vector<std::size_t> cuts = {5, head_end + 1, head_end + 3, head_end + 4 + 7};
    tcp::socket socket = connect();
    socket.set_option(tcp::no_delay(true));
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        asio::write(socket, asio::buffer(request.substr(from, cut - from)));
        from = cut;
        std::this_thread::sleep_for(20ms);
    }
    asio::write(socket, asio::buffer(request.substr(from)));
    const std::string reply = read_to_end(socket);
    EXPECT_EQ(reply, json_reply(config_json()));
    EXPECT_EQ(settings_.in_force()->ev_frenagem, 63);
}

TEST_F(Server, AHeadAboveItsLimitIsMalformed) {
    start();
    tcp::socket socket = connect();
    // Sent in reads of several sizes, so the limit is met across them.
    const std::string head =
        "GET /state HTTP/1.1\r\n" + host_ + "X-Long: " + std::string(20 * 1024, 'a') + "\r\n\r\n";
    asio::write(socket, asio::buffer(head));
    std::string received;
    EXPECT_TRUE(closed_by_server(socket, &received));
    EXPECT_TRUE(received.starts_with("HTTP/1.0 400 Bad Request\r\n")) << received.substr(0, 80);
}

// A client that leaves before its reply, half way through its request or with a reset, costs
// the server nothing: a write to it must not end the program, and serving goes on.
TEST_F(Server, ClientsThatLeaveEarlyLeaveTheServerServing) {
    start();
    for (int i = 0; i < 20; ++i) {
        tcp::socket partial = connect();
        asio::write(partial, asio::buffer(std::string("GET /config HTTP/1.1\r\nHo")));
        partial.close();
        tcp::socket reset = connect();
        reset.set_option(asio::socket_base::linger(true, 0));
        asio::write(reset, asio::buffer("GET /config HTTP/1.1\r\n" + host_ + "\r\n"));
        reset.close();
        tcp::socket half = connect();
        asio::write(half, asio::buffer("GET /config HTTP/1.1\r\n" + host_ + "\r\n"));
        half.shutdown(tcp::socket::shutdown_send);
        EXPECT_EQ(read_to_end(half), json_reply(config_json()));
    }
    EXPECT_EQ(exchange("GET /config HTTP/1.1\r\n" + host_ + "\r\n"), json_reply(config_json()));
}

// Replies larger than the socket takes at once go out in pieces as the client reads them, in
// their order: here a client asks for the page several times on one connection before it reads.
TEST_F(Server, RepliesLargerThanTheSocketTakesReachTheClientWhole) {
    const std::string page = "<!doctype html>" + std::string(1024 * 1024, 'p');
    read_page_ = [&page] { return Page{Page::Found::yes, page}; };
    start();
    const std::string keep = "Connection: keep-alive\r\n";
    std::string requests;
    const int count = 8;
    for (int i = 0; i < count; ++i)
        requests += "GET /?n=" + std::to_string(i) + " HTTP/1.1\r\n" + host_ + keep + "\r\n";
    requests += "GET /state HTTP/1.1\r\n" + host_ + "\r\n";
    tcp::socket socket = connect();
    asio::write(socket, asio::buffer(requests));
    std::this_thread::sleep_for(200ms);
    const std::string received = read_to_end(socket);
    std::string kept_page =
        "HTTP/1.0 200 OK\r\nServer: ffb_tray\r\n" + DATE + FRAMING +
        "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(page.size()) +
        "\r\n" + keep + "\r\n" + page;
    std::string expected;
    for (int i = 0; i < count; ++i)
        expected += kept_page;
    ASSERT_GT(received.size(), expected.size());
    EXPECT_TRUE(received.starts_with(expected));
    EXPECT_TRUE(received.substr(expected.size()).starts_with("HTTP/1.0 200 OK\r\n"));
    EXPECT_NE(received.find("\"enabled\"", expected.size()), std::string::npos);
}

TEST(DashboardServerOpen, GivesNothingWhenThePortIsTaken) {
    State state;
    SettingsStore settings;
    testing::FakeClock clock;
    Monitor monitor(clock, Monitor::Keeping::nothing);
    ProgramStatus status;
    WheelTasks tasks;
    PlayerActions actions(state, status, tasks, settings, monitor, {});
    DashboardSite site;
    site.actions = &actions;
    const auto first = DashboardServer::open(site, 0, clock);
    ASSERT_TRUE(first);
    EXPECT_FALSE(DashboardServer::open(site, first->port(), clock));
}

}  // namespace
}  // namespace ffb

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "dashboard/dashboard_server.hpp"
#include "dashboard/json_writer.hpp"
#include "fakes/fake_clock.hpp"

namespace ffb {
namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

// 1'700'000'000 s after the epoch, the fake clock's start.
const std::string DATE = "Date: Tue, 14 Nov 2023 22:13:20 GMT\r\n";
const std::string PAGE = "<!doctype html><title>Painel</title>\n";

class Server : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() / ("ffb_server_" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
        std::ofstream(folder_ / "dashboard.html", std::ios::binary) << PAGE;
    }
    void start(ServerLimits limits = {}) {
        server_ = DashboardServer::open(
            {&state_, folder_ / "config.json", folder_ / "dashboard.html", [](bool) {}, {}, {}}, 0,
            clock_, limits);
        ASSERT_TRUE(server_);
        host_ = "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
        thread_ = std::thread([this] { server_->run(2); });
    }
    void TearDown() override {
        if (server_) {
            server_->stop();
            thread_.join();
            server_.reset();
        }
        fs::remove_all(folder_);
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
    std::string exchange(const std::string& request) {
        tcp::socket socket = connect();
        asio::write(socket, asio::buffer(request));
        return read_to_end(socket);
    }
    static std::string json_reply(const std::string& body) {
        return "HTTP/1.0 200 OK\r\nServer: ffb_tray\r\n" + DATE +
               "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    }

    fs::path folder_;
    State state_;
    testing::FakeClock clock_;
    std::unique_ptr<DashboardServer> server_;
    std::thread thread_;
    std::string host_;
    asio::io_context io_;
};

TEST_F(Server, JsonPageAndNotFoundRepliesHaveTheirExactBytes) {
    start();
    EXPECT_EQ(exchange("GET /config HTTP/1.1\r\n" + host_ + "\r\n"),
              json_reply(write_json_line(get_config_payload(state_))));
    EXPECT_EQ(exchange("GET /?config=1 HTTP/1.0\r\n" + host_ + "\r\n"),
              "HTTP/1.0 200 OK\r\nServer: ffb_tray\r\n" + DATE +
                  "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  std::to_string(PAGE.size()) + "\r\n\r\n" + PAGE);
    EXPECT_EQ(exchange("POST /state HTTP/1.1\r\n" + host_ + "content-length: 2\r\n\r\n{}"),
              "HTTP/1.0 404 Not Found\r\nServer: ffb_tray\r\n" + DATE + "\r\n");
}

TEST_F(Server, APostBodyIsReadByItsLengthAndChangesState) {
    start();
    const std::string body = R"({"key": "ev_frenagem", "value": "77"})";
    const std::string reply = exchange("POST /set_slider HTTP/1.1\r\n" + host_ +
                                       "CONTENT-LENGTH: " + std::to_string(body.size()) +
                                       "\r\nContent-Type: text/plain\r\n\r\n" + body);
    EXPECT_EQ(state_.ev_frenagem.load(), 77);
    EXPECT_EQ(reply, json_reply(write_json_line(get_config_payload(state_))));
    EXPECT_TRUE(fs::exists(folder_ / "config.json"));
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const std::string reply = exchange(c.request);
        EXPECT_EQ(reply.substr(0, c.status_line.size()), c.status_line);
        EXPECT_NE(reply.find(DATE), std::string::npos);
    }
    EXPECT_TRUE(state_.use_speed.on());
}

TEST_F(Server, ASilentClientIsDroppedAfterTheReadTimeOut) {
    start({std::chrono::milliseconds(300), 256});
    tcp::socket silent = connect();
    asio::write(silent, asio::buffer(std::string("GET /state HTTP/1.1\r\n")));
    EXPECT_EQ(read_to_end(silent), "");
}

TEST_F(Server, IdleConnectionsDoNotStarveTheOthers) {
    start({std::chrono::milliseconds(500), 4});
    std::vector<tcp::socket> idle;
    for (int i = 0; i < 8; ++i)
        idle.push_back(connect());
    // Served once the idle ones have timed out and freed their places.
    EXPECT_EQ(exchange("GET /config HTTP/1.1\r\n" + host_ + "\r\n"),
              json_reply(write_json_line(get_config_payload(state_))));
}

TEST(DashboardServerOpen, GivesNothingWhenThePortIsTaken) {
    State state;
    testing::FakeClock clock;
    const auto first = DashboardServer::open({&state, "c", "p", {}, {}, {}}, 0, clock);
    ASSERT_TRUE(first);
    EXPECT_FALSE(DashboardServer::open({&state, "c", "p", {}, {}, {}}, first->port(), clock));
}

}  // namespace
}  // namespace ffb

#include "dashboard/dashboard_server.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "dashboard/http_date.hpp"
#include "dashboard/listener_options.hpp"
#include "dashboard/request_head.hpp"

namespace ffb {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// After the reply, unread request bytes are drained for a moment: closing a socket with
// unread input resets the connection, and the client could lose the reply (413 above all).
constexpr std::size_t DRAIN_LIMIT = 1024 * 1024;
constexpr auto DRAIN_TIME = std::chrono::seconds(2);

class Server;

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket socket, Server& server);
    ~Session();

    void start();

  private:
    // The request is read by RequestReader; a client that goes away, fails to read or runs out
    // of time before its answer gets nothing.
    void read();
    void on_read(beast::error_code error, std::size_t size);
    void send(Reply reply);
    void drain();

    beast::tcp_stream stream_;
    Server& server_;
    RequestReader reader_;
    std::vector<char> buffer_ = std::vector<char>(16 * 1024);
    http::response<http::string_body> response_;
    std::size_t drained_ = 0;
};

class Server final : public DashboardServer {
  public:
    Server(DashboardSite site, Clock& clock, ServerLimits limits)
        : site_(std::move(site)), clock_(clock), limits_(limits), acceptor_(io_) {}

    ~Server() override {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }

    bool bind(unsigned short port) {
        beast::error_code error;
        const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
        acceptor_.open(endpoint.protocol(), error);
        if (!error)
            set_listener_options(acceptor_, error);
        if (!error)
            acceptor_.bind(endpoint, error);
        if (!error)
            acceptor_.listen(asio::socket_base::max_listen_connections, error);
        if (error)
            return false;
        handler_.emplace(site_, acceptor_.local_endpoint().port());
        return true;
    }

    unsigned short port() const override { return acceptor_.local_endpoint().port(); }

    void run(unsigned threads) override {
        accept_more();
        std::vector<std::thread> pool;
        for (unsigned i = 1; i < threads; ++i)
            pool.emplace_back([this] { io_.run(); });
        io_.run();
        for (std::thread& thread : pool)
            thread.join();
    }

    void stop() override {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        io_.stop();
    }

    const DashboardHandler& handler() const { return *handler_; }
    Clock& clock() { return clock_; }
    const ServerLimits& limits() const { return limits_; }

    void session_ended() {
        {
            std::lock_guard lock(mutex_);
            --active_;
        }
        accept_more();
    }

  private:
    // One accept is outstanding at a time, and none while the most connections are served.
    void accept_more() {
        {
            std::lock_guard lock(mutex_);
            if (stopped_ || accepting_ || active_ >= limits_.max_connections)
                return;
            accepting_ = true;
        }
        acceptor_.async_accept(
            asio::make_strand(io_), [this](beast::error_code error, tcp::socket socket) {
                {
                    std::lock_guard lock(mutex_);
                    accepting_ = false;
                    if (!error)
                        ++active_;
                }
                if (!error) {
                    std::make_shared<Session>(std::move(socket), *this)->start();
                    accept_more();
                } else if (error != asio::error::operation_aborted) {
                    // Out of descriptors or the like: try again shortly rather than spin.
                    auto timer =
                        std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(100));
                    timer->async_wait([this, timer](beast::error_code) { accept_more(); });
                }
            });
    }

    // Sessions still queued when the server goes are destroyed with io_ and report their end,
    // so the bookkeeping is declared before it and outlives it.
    std::mutex mutex_;
    int active_ = 0;
    bool accepting_ = false;
    bool stopped_ = false;
    DashboardSite site_;
    Clock& clock_;
    ServerLimits limits_;
    std::optional<DashboardHandler> handler_;
    asio::io_context io_;
    tcp::acceptor acceptor_;
};

Session::Session(tcp::socket socket, Server& server)
    : stream_(std::move(socket)), server_(server), reader_(server.handler()) {}

void Session::start() {
    // One deadline for the whole request, head and body, so a trickle cannot extend it.
    stream_.expires_after(server_.limits().read_timeout);
    read();
}

Session::~Session() {
    server_.session_ended();
}

void Session::read() {
    stream_.async_read_some(asio::buffer(buffer_),
                            [self = shared_from_this()](beast::error_code error, std::size_t size) {
                                self->on_read(error, size);
                            });
}

void Session::on_read(beast::error_code error, std::size_t size) {
    if (error)
        return;
    switch (reader_.put({buffer_.data(), size})) {
        case RequestReader::Next::read:
            return read();
        case RequestReader::Next::reply:
            return send(reader_.take_reply());
        case RequestReader::Next::close:
            return;
    }
}

void Session::send(Reply reply) {
    response_.version(10);
    response_.result(reply.status);
    response_.set(http::field::server, "ffb_tray");
    response_.set(http::field::date, http_date(server_.clock().now()));
    if (!reply.content_type.empty()) {
        response_.set(http::field::content_type, reply.content_type);
        response_.body() = std::move(reply.body);
        response_.content_length(response_.body().size());
    }
    stream_.expires_after(server_.limits().read_timeout);
    http::async_write(stream_, response_,
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                          if (error)
                              return;
                          beast::error_code ignored;
                          self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                          self->stream_.expires_after(DRAIN_TIME);
                          self->drain();
                      });
}

void Session::drain() {
    stream_.async_read_some(asio::buffer(buffer_),
                            [self = shared_from_this()](beast::error_code error, std::size_t size) {
                                self->drained_ += size;
                                if (!error && self->drained_ < DRAIN_LIMIT)
                                    self->drain();
                            });
}

}  // namespace

std::unique_ptr<DashboardServer> DashboardServer::open(DashboardSite site, unsigned short port,
                                                       Clock& clock, ServerLimits limits) {
    auto server = std::make_unique<Server>(std::move(site), clock, limits);
    if (!server->bind(port))
        return nullptr;
    return server;
}

void dashboard_server_loop(DashboardSite site) {
    const std::unique_ptr<DashboardServer> server =
        DashboardServer::open(std::move(site), DASHBOARD_PORT, system_clock());
    if (!server)
        return;
    server->run(std::max(2u, std::thread::hardware_concurrency()));
}

}  // namespace ffb

#include "dashboard/dashboard_server.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "dashboard/dashboard_address.hpp"
#include "dashboard/http_date.hpp"
#include "dashboard/listener_options.hpp"
#include "dashboard/request_reading.hpp"
#include "host/file_worker.hpp"

namespace ffb {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// After the reply, unread request bytes are drained for a moment: closing a socket with
// unread input resets the connection, and the client could lose the reply (413 above all).
// The drain takes the body the request announced and this much more.
constexpr std::uint64_t DRAIN_LIMIT = 1024 * 1024;
constexpr auto DRAIN_TIME = std::chrono::seconds(2);

class Session;
// Sessions that wait for their client, the longest waiting first.
using WaitingList = std::list<Session*>;

class Server;

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket socket, Server& server);
    ~Session();

    void start();
    // Both only on the I/O thread, through executor().
    void hurry();
    void evict() { stream_.close(); }
    asio::any_io_executor executor() { return stream_.get_executor(); }

    // The session's place in the server's waiting list and whether its wait was shortened for
    // pressure already; both guarded by the server's mutex.
    std::optional<WaitingList::iterator> waiting;
    bool hurried = false;

  private:
    void on_read_error(beast::error_code error) {
        request_read();
        if (std::optional<Reply> answer = RequestReading::answer_to_failed_read(error))
            send(*std::move(answer));
    }

    void on_head(beast::error_code error);
    void on_body(beast::error_code error) {
        if (error)
            return on_read_error(error);
        reading_->body_read();
        reply();
    }
    void read_request();
    void read_body();
    void request_read();
    void reply();
    // `keep_alive`: the connection then waits for the client's next request rather than close.
    void send(Reply reply, bool keep_alive = false);
    void close_after_reply();
    void drain();
    void expire_request_at(std::chrono::steady_clock::time_point deadline);

    beast::tcp_stream stream_;
    Server& server_;
    // One deadline for the whole request, head and body, so a trickle cannot extend it.
    asio::steady_timer request_deadline_;
    bool reading_request_ = false;
    beast::flat_buffer buffer_;  // may hold the start of the next request
    std::optional<RequestReading> reading_;
    http::response<http::string_body> response_;
    std::vector<char> drain_buffer_;
    std::uint64_t drain_left_ = 0;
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

    void run() override {
        accept_more();
        io_.run();
    }

    void stop() override {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        io_.stop();
    }

    const DashboardHandler& handler() const { return *handler_; }
    FileWorker& files() { return files_; }
    Clock& clock() { return clock_; }
    const ServerLimits& limits() const { return limits_; }

    // The session now waits for its client. True when that wait is to be short: a request
    // that begins while every slot is taken, or the close after a reply, which has its own
    // short time.
    bool begin_wait(Session& session, bool request) {
        bool hurried = false;
        {
            std::lock_guard lock(mutex_);
            hurried = !request || pressed();
            session.hurried = hurried;
            session.waiting = waiting_.insert(waiting_.end(), &session);
            unhurried_ += hurried ? 0 : 1;
        }
        // A session that waits can give way, so accepting may go on.
        accept_more();
        return hurried;
    }

    void end_wait(Session& session) {
        std::lock_guard lock(mutex_);
        leave_waiting(session);
    }

    void session_ended(Session& session) {
        {
            std::lock_guard lock(mutex_);
            leave_waiting(session);
            --active_;
        }
        accept_more();
    }

  private:
    bool pressed() const { return active_ >= limits_.max_connections; }

    void leave_waiting(Session& session) {
        if (!session.waiting)
            return;
        waiting_.erase(*session.waiting);
        session.waiting.reset();
        unhurried_ -= session.hurried ? 0 : 1;
    }

    // One accept is outstanding at a time. While every slot is taken, a connection is only
    // accepted when some session waits for its client and can give way to it.
    void accept_more() {
        {
            std::lock_guard lock(mutex_);
            if (stopped_ || accepting_ || (pressed() && waiting_.empty()))
                return;
            accepting_ = true;
        }
        // Every handler runs on the one I/O thread, so a session needs no strand of its own.
        acceptor_.async_accept(io_, [this](beast::error_code error, tcp::socket socket) {
            if (!error) {
                make_room();
                auto session = std::make_shared<Session>(std::move(socket), *this);
                session->start();
                accept_more();
            } else {
                {
                    std::lock_guard lock(mutex_);
                    accepting_ = false;
                }
                if (error != asio::error::operation_aborted) {
                    // Out of descriptors or the like: try again shortly rather than spin.
                    auto timer =
                        std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(100));
                    timer->async_wait([this, timer](beast::error_code) { accept_more(); });
                }
            }
        });
    }

    // Counts a new connection in. Over the limit, the session that has waited longest for its
    // client is closed; from the moment every slot is taken, requests still to come are
    // hurried. The new session is not yet waiting, so it is never the one to go.
    void make_room() {
        std::shared_ptr<Session> evicted;
        std::vector<std::shared_ptr<Session>> hurried;
        {
            std::lock_guard lock(mutex_);
            accepting_ = false;
            ++active_;
            if (active_ > limits_.max_connections && !waiting_.empty()) {
                Session& oldest = *waiting_.front();
                leave_waiting(oldest);
                // Null when it is ending anyway, which frees its slot just the same.
                evicted = oldest.weak_from_this().lock();
            }
            if (pressed() && unhurried_ > 0) {
                for (Session* session : waiting_) {
                    if (session->hurried)
                        continue;
                    session->hurried = true;
                    if (auto alive = session->weak_from_this().lock())
                        hurried.push_back(std::move(alive));
                }
                unhurried_ = 0;
            }
        }
        if (evicted)
            asio::post(evicted->executor(), [evicted] { evicted->evict(); });
        for (std::shared_ptr<Session>& session : hurried)
            asio::post(session->executor(), [session] { session->hurry(); });
    }

    // Sessions still queued when the server goes are destroyed with io_ and report their end,
    // so the bookkeeping is declared before it and outlives it.
    std::mutex mutex_;
    int active_ = 0;
    WaitingList waiting_;
    int unhurried_ = 0;
    bool accepting_ = false;
    bool stopped_ = false;
    DashboardSite site_;
    Clock& clock_;
    ServerLimits limits_;
    std::optional<DashboardHandler> handler_;
    asio::io_context io_;
    tcp::acceptor acceptor_;
    // After io_, so it ends first: its last jobs still hand their replies to io_.
    FileWorker files_;
};

Session::Session(tcp::socket socket, Server& server)
    : stream_(std::move(socket)), server_(server), request_deadline_(stream_.get_executor()) {}

Session::~Session() {
    server_.session_ended(*this);
}

void Session::start() {
    read_request();
}

// Each request has its own deadline, counted from the moment the connection waits for it: on a
// kept connection, from the end of the reply before.
void Session::read_request() {
    reading_.emplace();
    reading_request_ = true;
    const bool hurried = server_.begin_wait(*this, true);
    const ServerLimits& limits = server_.limits();
    expire_request_at(std::chrono::steady_clock::now() +
                      (hurried ? limits.pressure_timeout : limits.read_timeout));
    http::async_read_header(stream_, buffer_, reading_->head_parser(),
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                                self->on_head(error);
                            });
}

void Session::expire_request_at(std::chrono::steady_clock::time_point deadline) {
    request_deadline_.expires_at(deadline);
    request_deadline_.async_wait([self = shared_from_this()](beast::error_code error) {
        if (!error && self->reading_request_)
            self->stream_.close();
    });
}

void Session::hurry() {
    const auto deadline = std::chrono::steady_clock::now() + server_.limits().pressure_timeout;
    if (reading_request_ && deadline < request_deadline_.expiry())
        expire_request_at(deadline);
}

// The request is in, or will never be: the session no longer waits for it.
void Session::request_read() {
    if (!reading_request_)
        return;
    reading_request_ = false;
    request_deadline_.cancel();
    server_.end_wait(*this);
}

void Session::on_head(beast::error_code error) {
    if (error)
        return on_read_error(error);
    switch (reading_->head_read(server_.handler())) {
        case RequestReading::Next::answer:
            return send(std::move(reading_->answer()));
        case RequestReading::Next::handle:
            return reply();
        case RequestReading::Next::read_body:
            break;
    }
    if (!reading_->continue_expected())
        return read_body();
    // Without it the client holds the body back for a second before sending it anyway.
    asio::async_write(stream_, asio::buffer(CONTINUE_REPLY),
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                          if (!error)
                              self->read_body();
                      });
}

void Session::read_body() {
    http::async_read(stream_, buffer_, reading_->body_parser(),
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                         self->on_body(error);
                     });
}

// A request that may wait on a disk or the system is answered on the server's file worker, and
// its reply handed back to the I/O thread, which goes on serving meanwhile.
void Session::reply() {
    const bool keep_alive = reading_->keep_alive();
    if (!server_.handler().waits_on_files(reading_->request()))
        return send(RequestReading::handle(server_.handler(), reading_->request()), keep_alive);
    // The request is in: no deadline or eviction reaches the session while it is answered, and
    // nothing on the I/O thread touches it until the reply comes back.
    request_read();
    server_.files().post([self = shared_from_this(), keep_alive]() mutable {
        Reply reply = RequestReading::handle(self->server_.handler(), self->reading_->request());
        Session& session = *self;
        // The session's last owner is the posted call, so it always ends on the I/O thread.
        asio::post(session.executor(),
                   [self = std::move(self), keep_alive, reply = std::move(reply)]() mutable {
                       self->send(std::move(reply), keep_alive);
                   });
    });
}

void Session::send(Reply reply, bool keep_alive) {
    request_read();
    response_.version(10);
    response_.result(reply.status);
    response_.set(http::field::server, "ffb_tray");
    response_.set(http::field::date, http_date(server_.clock().now()));
    // No other site may show a reply in a frame, where a click meant for its own page would
    // land on a switch of ours.
    response_.set(http::field::x_frame_options, "DENY");
    response_.set("Content-Security-Policy", "frame-ancestors 'none'");
    if (!reply.content_type.empty()) {
        response_.set(http::field::content_type, reply.content_type);
        response_.body() = std::move(reply.body);
        response_.content_length(response_.body().size());
    }
    // A bare reply ends where the connection does, so it can never be followed by another. A
    // page that polls many times a second on one connection costs a fraction of one that
    // connects anew for each request.
    keep_alive = keep_alive && !reply.content_type.empty();
    response_.keep_alive(keep_alive);
    stream_.expires_after(server_.limits().write_timeout);
    http::async_write(
        stream_, response_,
        [self = shared_from_this(), keep_alive](beast::error_code error, std::size_t) {
            if (error)
                return;
            // Sent: nothing of it needs to stay.
            self->response_ = {};
            if (!keep_alive)
                return self->close_after_reply();
            self->stream_.expires_never();
            self->read_request();
        });
}

void Session::close_after_reply() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(DRAIN_TIME);
    // The announced body, read or not, plus a margin; saturating.
    drain_left_ = reading_->request().content_length + DRAIN_LIMIT;
    if (drain_left_ < DRAIN_LIMIT)
        drain_left_ = UINT64_MAX;
    drain_buffer_.resize(16 * 1024);
    server_.begin_wait(*this, false);
    drain();
}

void Session::drain() {
    stream_.async_read_some(asio::buffer(drain_buffer_),
                            [self = shared_from_this()](beast::error_code error, std::size_t size) {
                                self->drain_left_ -=
                                    std::min<std::uint64_t>(size, self->drain_left_);
                                if (!error && self->drain_left_ > 0)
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
    server->run();
}

}  // namespace ffb

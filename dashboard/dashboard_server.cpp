#include "dashboard/dashboard_server.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/status.hpp>

#include "dashboard/dashboard_address.hpp"
#include "dashboard/http_date.hpp"
#include "dashboard/request_reading.hpp"
#include "dashboard/socket_loop.hpp"
#include "host/file_worker.hpp"

namespace ffb {

namespace {

namespace http = boost::beast::http;
using Steady = std::chrono::steady_clock;

// After the reply, unread request bytes are drained for a moment: closing a socket with
// unread input resets the connection, and the client could lose the reply (413 above all).
// The drain takes the body the request announced and this much more.
constexpr std::uint64_t DRAIN_LIMIT = 1024 * 1024;
constexpr auto DRAIN_TIME = std::chrono::seconds(2);
// The most one read takes; a head at its limit takes two.
constexpr std::size_t READ_SIZE = 16 * 1024;
// Out of descriptors or the like: accepting waits this long rather than spin.
constexpr auto ACCEPT_PAUSE = std::chrono::milliseconds(100);
// Freed connections kept for the next ones, with what their buffers have grown to.
constexpr std::size_t SPARE_CONNECTIONS = 32;
// A reply buffer larger than this (the page) is not kept past its reply.
constexpr std::size_t KEPT_REPLY_CAPACITY = 64 * 1024;

struct Connection {
    enum class Phase {
        // Waiting for the request, its head or its body.
        request,
        // On the file worker; nothing of the connection is touched meanwhile.
        answering,
        // Writing the reply (or the interim one that lets a body come).
        reply,
        // The reply is out; what the client still sends is read and dropped until it closes.
        drain,
        closed,
    };

    SocketHandle socket = 0;
    std::size_t index = 0;  // in the server's list of connections
    Phase phase = Phase::request;
    SocketLoop::Watch watched = SocketLoop::Watch::read;
    // Read and not yet parsed: the start of a request, or the next one on a kept connection.
    std::string input;
    std::optional<RequestReading> reading;
    bool reading_body = false;
    std::string output;
    std::size_t written = 0;
    // After the reply: the connection waits for the next request, or for the body after an
    // interim reply.
    bool keep_alive = false;
    bool interim = false;
    // When the connection is given up unless it moves on: its client's request or reading of
    // the reply is late, or the drain is over.
    Steady::time_point deadline = Steady::time_point::max();
    // In the server's list of those that wait for their client, oldest first.
    bool waiting = false;
    Connection* older = nullptr;
    Connection* newer = nullptr;
    // Its wait was shortened for pressure already (a drain counts as short from its start).
    bool hurried = false;
    std::uint64_t drain_left = 0;
    // Inside the loop that parses `input`, which takes up a kept connection's next request.
    bool parsing = false;
};

// What the file worker hands back to the I/O thread.
struct Answered {
    Connection* connection;
    Reply reply;
    bool keep_alive;
};

class Server final : public DashboardServer {
  public:
    Server(DashboardSite site, Clock& clock, ServerLimits limits, std::unique_ptr<SocketLoop> loop)
        : clock_(clock),
          limits_(limits),
          loop_(std::move(loop)),
          handler_(std::move(site), loop_->port()) {}

    ~Server() override {
        // Its last jobs still hand their replies over; nobody takes them.
        files_.reset();
        for (const std::unique_ptr<Connection>& connection : connections_)
            loop_->close(connection->socket);
    }

    unsigned short port() const override { return loop_->port(); }

    void run() override;

    void stop() override {
        stopped_ = true;
        loop_->wake();
    }

  private:
    void accept_some();
    void on_ready(Connection& connection);
    void read_request(Connection& connection);
    // Takes up the requests in `input`, one after the other, while the connection reads.
    void parse(Connection& connection);
    // False while the request needs more bytes.
    bool feed(Connection& connection);
    void failed_read(Connection& connection, boost::beast::error_code error);
    void reply(Connection& connection);
    void send(Connection& connection, const Reply& reply, bool keep_alive);
    void write_reply(Connection& connection);
    void reply_written(Connection& connection);
    void close_after_reply(Connection& connection);
    void drain(Connection& connection);
    void take_answers();
    void sweep();
    void close(Connection& connection);

    void set_watch(Connection& connection, SocketLoop::Watch what) {
        if (connection.watched == what)
            return;
        connection.watched = what;
        loop_->watch(connection.socket, &connection, what);
    }

    void set_deadline(Connection& connection, Steady::time_point deadline) {
        connection.deadline = deadline;
        next_sweep_ = std::min(next_sweep_, deadline);
    }

    bool pressed() const { return active_ >= limits_.max_connections; }

    // The connection now waits for its client: a request (its deadline begins now), or the
    // close after a reply, which has its own short time.
    void begin_wait(Connection& connection, bool request);
    void end_wait(Connection& connection);
    // A new connection counts in: over the limit, the one that has waited longest for its
    // client goes; from the moment every slot is taken, requests still to come are hurried.
    void make_room();
    // While every slot is taken, a connection is only accepted when some connection waits for
    // its client and can give way to it.
    void update_accepting();

    const std::string& date();

    Clock& clock_;
    const ServerLimits limits_;
    const std::unique_ptr<SocketLoop> loop_;
    const DashboardHandler handler_;

    // Everything below is the I/O thread's alone, but for what the comments say.
    std::vector<std::unique_ptr<Connection>> connections_;
    // Closed during one pass over what is ready, freed after it: the pass may still hold them.
    std::vector<std::unique_ptr<Connection>> closed_;
    std::vector<std::unique_ptr<Connection>> spare_;
    int active_ = 0;
    Connection* oldest_waiting_ = nullptr;
    Connection* newest_waiting_ = nullptr;
    int unhurried_ = 0;
    bool listening_ = true;
    Steady::time_point accept_paused_until_ = Steady::time_point::min();
    Steady::time_point next_sweep_ = Steady::time_point::max();
    // Read once for each wake: the time-outs are coarse, and a batch of ready connections is
    // over in well under a millisecond.
    Steady::time_point now_ = Steady::now();
    double date_second_ = -1;
    std::string date_;
    std::array<char, READ_SIZE> scratch_{};

    std::atomic<bool> stopped_{false};
    // Filled by the file worker, emptied by the I/O thread.
    std::mutex answered_mutex_;
    std::vector<Answered> answered_;
    std::atomic<bool> any_answered_{false};
    // Last, so that it ends first: its jobs use the handler and hand their replies over.
    std::optional<FileWorker> files_{std::in_place};
};

void Server::run() {
    std::array<void*, 64> ready{};
    now_ = Steady::now();
    while (!stopped_) {
        int timeout = -1;
        if (next_sweep_ != Steady::time_point::max()) {
            const auto left = next_sweep_ - now_;
            timeout = static_cast<int>(std::clamp<long long>(
                std::chrono::ceil<std::chrono::milliseconds>(left).count(), 0, 60'000));
        }
        const std::size_t count = loop_->wait(ready, timeout);
        now_ = Steady::now();
        for (std::size_t i = 0; i < count; ++i) {
            if (!ready[i])
                accept_some();
            else
                on_ready(*static_cast<Connection*>(ready[i]));
        }
        if (any_answered_)
            take_answers();
        if (now_ >= next_sweep_)
            sweep();
        for (std::unique_ptr<Connection>& connection : closed_) {
            if (spare_.size() < SPARE_CONNECTIONS)
                spare_.push_back(std::move(connection));
        }
        closed_.clear();
    }
}

void Server::accept_some() {
    // A few at a time, so that a burst of connections does not hold up those already in.
    for (int i = 0; i < 16 && listening_; ++i) {
        const SocketLoop::Accepted accepted = loop_->accept();
        if (!accepted.socket) {
            if (accepted.failed) {
                accept_paused_until_ = now_ + ACCEPT_PAUSE;
                next_sweep_ = std::min(next_sweep_, accept_paused_until_);
                update_accepting();
            }
            return;
        }
        make_room();
        std::unique_ptr<Connection> connection;
        if (spare_.empty()) {
            connection = std::make_unique<Connection>();
        } else {
            connection = std::move(spare_.back());
            spare_.pop_back();
        }
        Connection& added = *connection;
        added.socket = *accepted.socket;
        added.phase = Connection::Phase::request;
        added.watched = SocketLoop::Watch::read;
        added.index = connections_.size();
        connections_.push_back(std::move(connection));
        loop_->add(added.socket, &added);
        added.reading.emplace();
        begin_wait(added, true);
    }
}

void Server::on_ready(Connection& connection) {
    switch (connection.phase) {
        case Connection::Phase::request:
            return read_request(connection);
        case Connection::Phase::reply:
            return write_reply(connection);
        case Connection::Phase::drain:
            return drain(connection);
        case Connection::Phase::answering:
        case Connection::Phase::closed:
            return;
    }
}

void Server::read_request(Connection& connection) {
    const SocketLoop::Transfer got = loop_->read(connection.socket, scratch_);
    if (got.status == SocketLoop::Transfer::Status::would_block)
        return;
    if (got.status == SocketLoop::Transfer::Status::ended) {
        // A client that went away, or never finished its request, gets nothing.
        return close(connection);
    }
    connection.input.append(scratch_.data(), got.size);
    parse(connection);
}

void Server::parse(Connection& connection) {
    connection.parsing = true;
    while (connection.phase == Connection::Phase::request && !connection.input.empty() &&
           feed(connection)) {
    }
    connection.parsing = false;
}

bool Server::feed(Connection& connection) {
    RequestReading& reading = *connection.reading;
    boost::beast::error_code error;
    const auto bytes = boost::asio::buffer(connection.input);
    std::size_t used = 0;
    if (!connection.reading_body) {
        used = reading.head_parser().put(bytes, error);
    } else {
        used = reading.body_parser().put(bytes, error);
    }
    connection.input.erase(0, used);
    if (error == http::error::need_more)
        return false;
    if (error) {
        failed_read(connection, error);
        return true;
    }
    if (connection.reading_body) {
        if (!reading.body_parser().is_done())
            return used > 0;
        reading.body_read();
        reply(connection);
        return true;
    }
    switch (reading.head_read(handler_)) {
        case RequestReading::Next::answer:
            send(connection, reading.answer(), false);
            return true;
        case RequestReading::Next::handle:
            reply(connection);
            return true;
        case RequestReading::Next::read_body:
            break;
    }
    connection.reading_body = true;
    if (reading.continue_expected()) {
        // Without it the client holds the body back for a second before sending it anyway.
        connection.output.assign(CONTINUE_REPLY);
        connection.written = 0;
        connection.interim = true;
        connection.phase = Connection::Phase::reply;
        write_reply(connection);
    }
    return true;
}

void Server::failed_read(Connection& connection, boost::beast::error_code error) {
    if (const std::optional<Reply> answer = RequestReading::answer_to_failed_read(error))
        return send(connection, *answer, false);
    close(connection);
}

// A request that may wait on a disk or the system is answered on the server's file worker, and
// its reply handed back to the I/O thread, which goes on serving meanwhile.
void Server::reply(Connection& connection) {
    const bool keep_alive = connection.reading->keep_alive();
    const Request& request = connection.reading->request();
    if (!handler_.waits_on_files(request))
        return send(connection, RequestReading::handle(handler_, request), keep_alive);
    // The request is in: no deadline or eviction reaches the connection while it is answered,
    // and no event either, so the I/O thread leaves it alone until the reply comes back.
    end_wait(connection);
    connection.deadline = Steady::time_point::max();
    connection.phase = Connection::Phase::answering;
    set_watch(connection, SocketLoop::Watch::nothing);
    files_->post([this, &connection, request, keep_alive] {
        Reply reply = RequestReading::handle(handler_, request);
        {
            std::lock_guard lock(answered_mutex_);
            answered_.push_back({&connection, std::move(reply), keep_alive});
        }
        any_answered_ = true;
        loop_->wake();
    });
}

void Server::take_answers() {
    std::vector<Answered> answers;
    {
        std::lock_guard lock(answered_mutex_);
        answers.swap(answered_);
        any_answered_ = false;
    }
    for (Answered& answer : answers)
        send(*answer.connection, answer.reply, answer.keep_alive);
}

void Server::send(Connection& connection, const Reply& reply, bool keep_alive) {
    end_wait(connection);
    // A bare reply ends where the connection does, so it can never be followed by another. A
    // page that polls many times a second on one connection costs a fraction of one that
    // connects anew for each request.
    keep_alive = keep_alive && !reply.content_type.empty();
    std::string& out = connection.output;
    out.assign("HTTP/1.0 ");
    out += std::to_string(reply.status);
    out += ' ';
    out += http::obsolete_reason(static_cast<http::status>(reply.status));
    out += "\r\nServer: ffb_tray\r\nDate: ";
    out += date();
    // No other site may show a reply in a frame, where a click meant for its own page would
    // land on a switch of ours.
    out += "\r\nX-Frame-Options: DENY\r\nContent-Security-Policy: frame-ancestors 'none'\r\n";
    if (!reply.content_type.empty()) {
        out += "Content-Type: ";
        out += reply.content_type;
        out += "\r\nContent-Length: ";
        out += std::to_string(reply.body.size());
        out += "\r\n";
    }
    if (keep_alive)
        out += "Connection: keep-alive\r\n";
    out += "\r\n";
    if (!reply.content_type.empty())
        out += reply.body;
    connection.written = 0;
    connection.keep_alive = keep_alive;
    connection.interim = false;
    connection.phase = Connection::Phase::reply;
    set_deadline(connection, now_ + limits_.write_timeout);
    write_reply(connection);
}

void Server::write_reply(Connection& connection) {
    const std::string& out = connection.output;
    const SocketLoop::Transfer sent =
        loop_->write(connection.socket, std::span(out).subspan(connection.written));
    if (sent.status == SocketLoop::Transfer::Status::ended)
        return close(connection);
    connection.written += sent.size;
    if (connection.written < out.size()) {
        set_watch(connection, SocketLoop::Watch::write);
        return;
    }
    reply_written(connection);
}

void Server::reply_written(Connection& connection) {
    if (connection.output.capacity() > KEPT_REPLY_CAPACITY)
        std::string().swap(connection.output);
    connection.output.clear();
    if (!connection.interim && !connection.keep_alive)
        return close_after_reply(connection);
    connection.phase = Connection::Phase::request;
    set_watch(connection, SocketLoop::Watch::read);
    if (connection.interim) {
        // The body is still part of the request, within its deadline.
        connection.interim = false;
    } else {
        connection.reading.emplace();
        connection.reading_body = false;
        // Each request has its own deadline, counted from the end of the reply before.
        begin_wait(connection, true);
    }
    // Bytes the client sent on ahead, inside the parsing loop or from here.
    if (!connection.parsing)
        parse(connection);
}

void Server::close_after_reply(Connection& connection) {
    // Nothing unread that a close could turn into a reset: the close is the reply's end.
    if (connection.reading->read_whole() && connection.input.empty())
        return close(connection);
    loop_->shutdown_send(connection.socket);
    // The announced body, read or not, plus a margin; saturating.
    connection.drain_left = connection.reading->request().content_length + DRAIN_LIMIT;
    if (connection.drain_left < DRAIN_LIMIT)
        connection.drain_left = UINT64_MAX;
    connection.input.clear();
    connection.phase = Connection::Phase::drain;
    set_watch(connection, SocketLoop::Watch::read);
    begin_wait(connection, false);
}

void Server::drain(Connection& connection) {
    const SocketLoop::Transfer got = loop_->read(connection.socket, scratch_);
    if (got.status == SocketLoop::Transfer::Status::would_block)
        return;
    connection.drain_left -= std::min<std::uint64_t>(got.size, connection.drain_left);
    if (got.status == SocketLoop::Transfer::Status::ended || connection.drain_left == 0)
        close(connection);
}

void Server::begin_wait(Connection& connection, bool request) {
    const bool hurried = !request || pressed();
    connection.hurried = hurried;
    unhurried_ += hurried ? 0 : 1;
    connection.waiting = true;
    connection.older = newest_waiting_;
    connection.newer = nullptr;
    (newest_waiting_ ? newest_waiting_->newer : oldest_waiting_) = &connection;
    newest_waiting_ = &connection;
    if (!request)
        set_deadline(connection, now_ + DRAIN_TIME);
    else
        set_deadline(connection,
                     now_ + (hurried ? limits_.pressure_timeout : limits_.read_timeout));
    // A connection that waits can give way, so accepting may go on.
    update_accepting();
}

void Server::end_wait(Connection& connection) {
    if (!connection.waiting)
        return;
    connection.waiting = false;
    (connection.older ? connection.older->newer : oldest_waiting_) = connection.newer;
    (connection.newer ? connection.newer->older : newest_waiting_) = connection.older;
    connection.older = connection.newer = nullptr;
    unhurried_ -= connection.hurried ? 0 : 1;
}

void Server::make_room() {
    ++active_;
    // The new connection is not yet waiting, so it is never the one to go.
    if (active_ > limits_.max_connections && oldest_waiting_)
        close(*oldest_waiting_);
    if (pressed() && unhurried_ > 0) {
        const Steady::time_point soon = now_ + limits_.pressure_timeout;
        for (Connection* waiting = oldest_waiting_; waiting; waiting = waiting->newer) {
            if (waiting->hurried)
                continue;
            waiting->hurried = true;
            if (waiting->phase == Connection::Phase::request && soon < waiting->deadline)
                set_deadline(*waiting, soon);
        }
        unhurried_ = 0;
    }
}

void Server::update_accepting() {
    const bool wanted = !(pressed() && !oldest_waiting_) && now_ >= accept_paused_until_;
    if (wanted == listening_)
        return;
    listening_ = wanted;
    loop_->accepting(wanted);
}

void Server::sweep() {
    const Steady::time_point now = now_;
    next_sweep_ = Steady::time_point::max();
    // Backwards, since a close moves the last connection into the place of the one closed.
    for (std::size_t i = connections_.size(); i-- > 0;) {
        Connection& connection = *connections_[i];
        if (connection.deadline <= now)
            close(connection);
        else
            next_sweep_ = std::min(next_sweep_, connection.deadline);
    }
    if (accept_paused_until_ > now)
        next_sweep_ = std::min(next_sweep_, accept_paused_until_);
    update_accepting();
}

void Server::close(Connection& connection) {
    end_wait(connection);
    loop_->close(connection.socket);
    connection.phase = Connection::Phase::closed;
    connection.deadline = Steady::time_point::max();
    connection.input.clear();
    connection.output.clear();
    connection.reading.reset();
    connection.reading_body = false;
    connection.keep_alive = connection.interim = connection.hurried = false;
    const std::size_t index = connection.index;
    std::unique_ptr<Connection> owned = std::move(connections_[index]);
    if (index + 1 < connections_.size()) {
        connections_[index] = std::move(connections_.back());
        connections_[index]->index = index;
    }
    connections_.pop_back();
    closed_.push_back(std::move(owned));
    --active_;
    update_accepting();
}

const std::string& Server::date() {
    const double second = std::floor(clock_.now());
    if (second != date_second_) {
        date_second_ = second;
        date_ = http_date(second);
    }
    return date_;
}

}  // namespace

std::unique_ptr<DashboardServer> DashboardServer::open(DashboardSite site, unsigned short port,
                                                       Clock& clock, ServerLimits limits) {
    std::unique_ptr<SocketLoop> loop = SocketLoop::listen(port);
    if (!loop)
        return nullptr;
    return std::make_unique<Server>(std::move(site), clock, limits, std::move(loop));
}

void dashboard_server_loop(DashboardSite site) {
    const std::unique_ptr<DashboardServer> server =
        DashboardServer::open(std::move(site), DASHBOARD_PORT, system_clock());
    if (!server)
        return;
    server->run();
}

}  // namespace ffb

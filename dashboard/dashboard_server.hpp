#pragma once

#include <chrono>
#include <memory>

#include "dashboard/dashboard_handler.hpp"
#include "host/clock.hpp"

namespace ffb {

// The dashboard's HTTP server on 127.0.0.1: HTTP/1.0 replies with Server and Date headers,
// 400 for what is not valid HTTP. One request per connection, unless the client asks to keep
// it ("Connection: keep-alive", which browsers send) and the request allows it: a page that
// polls 20 times a second then costs a fraction of what connecting for each request does.
//
// Threading: one I/O thread waits on every socket at once (SocketLoop), so an idle or slow
// client only holds a slot, never a thread, and a request wakes no other thread. A request
// answered from memory costs what a bare server's does: one read, the whole reply in one write,
// the close; time-outs are one sweep over the connections when the earliest is due, not a timer
// each. Nothing on that thread waits: saves go to the program's saver, and the few requests that
// read or write files (the page, the recordings, the start entry;
// DashboardHandler::waits_on_files) are answered on a file worker of the server's own, which
// hands each reply back to the I/O thread. A pool of I/O threads, one per core, cost several
// times as much CPU per request on a machine of many cores, each request waking several of them.
//
// Slots: a bounded number of connections are served at once. When every slot is taken, a new
// connection takes the place of the one that has waited longest for its client (for its
// request, or for its close after the reply), and requests still to come must then arrive
// within the pressure time-out; so however many clients hold connections open or trickle
// bytes, a new request is answered at once. Only replies being written are never cut short
// that way; they have the write time-out.
struct ServerLimits {
    // Time a client has for its whole request, head and body.
    std::chrono::milliseconds read_timeout{10'000};
    int max_connections = 256;
    // The read time-out once every slot is taken, counted from then at the latest.
    std::chrono::milliseconds pressure_timeout{2'000};
    // Time a reply may wait for a client that does not read it; it bounds, with the size of the
    // replies, what a connection holds.
    std::chrono::milliseconds write_timeout{5'000};
};

class DashboardServer {
  public:
    virtual ~DashboardServer() = default;

    // Binds 127.0.0.1:`port` (0 picks a free port). Null when the address cannot be bound.
    // The clock gives the Date header.
    static std::unique_ptr<DashboardServer> open(DashboardSite site, unsigned short port,
                                                 Clock& clock, ServerLimits limits = {});

    virtual unsigned short port() const = 0;
    // Serves on the calling thread until stop().
    virtual void run() = 0;
    virtual void stop() = 0;
};

// The dashboard worker: serves on DASHBOARD_PORT until the process ends. If the address
// cannot be bound it returns at once and the program runs on without the dashboard.
void dashboard_server_loop(DashboardSite site);

}  // namespace ffb

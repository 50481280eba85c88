#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace ffb {

// A connection's socket as the system names it (a descriptor, or a Windows SOCKET).
using SocketHandle = std::intptr_t;

// What the dashboard's server needs of the system's sockets and no more: a listener on
// 127.0.0.1, non-blocking connections, and one wait for whichever of them is ready. The few
// calls per connection are the cost of a request, so each does one system call at most on the
// way of a request answered from memory (accept, watch, read, write, close).
//
// Threading: one thread owns the loop and makes every call, except wake(), which any thread may
// make to end that thread's wait.
class SocketLoop {
  public:
    enum class Watch { read, write, nothing };

    struct Transfer {
        enum class Status { done, would_block, ended };
        // `ended`: the client closed its end (a read of nothing) or the connection failed.
        Status status = Status::done;
        std::size_t size = 0;
    };

    struct Accepted {
        std::optional<SocketHandle> socket;
        // Nothing accepted for want of resources (descriptors, memory): accepting at once again
        // would fail the same way.
        bool failed = false;
    };

    // Listens on 127.0.0.1:`port` (0 picks a free port); null when the address cannot be bound.
    static std::unique_ptr<SocketLoop> listen(unsigned short port);

    virtual ~SocketLoop() = default;

    virtual unsigned short port() const = 0;

    // Whether the listener is among what wait() reports; it is at first.
    virtual void accepting(bool on) = 0;
    // One waiting connection, non-blocking, not yet watched.
    virtual Accepted accept() = 0;

    // Starts watching a socket just accepted, for reading, under `key` (never null).
    virtual void add(SocketHandle socket, void* key) = 0;
    // What a watched socket is reported for from now on. `nothing` also keeps its failure from
    // being reported, so a connection that waits on something else is not reported again and
    // again.
    virtual void watch(SocketHandle socket, void* key, Watch what) = 0;
    // Stops watching it too.
    virtual void close(SocketHandle socket) = 0;

    virtual Transfer read(SocketHandle socket, std::span<char> into) = 0;
    virtual Transfer write(SocketHandle socket, std::span<const char> bytes) = 0;
    virtual void shutdown_send(SocketHandle socket) = 0;

    // Waits up to `timeout_ms` (-1: without end) until something watched is ready, or wake() is
    // called, and fills `ready` with the keys of what is ready: null for the listener. Returns
    // how many; what did not fit is reported by the next wait.
    virtual std::size_t wait(std::span<void*> ready, int timeout_ms) = 0;
    // From any thread: the wait under way, or else the next one, returns at once.
    virtual void wake() = 0;
};

}  // namespace ffb

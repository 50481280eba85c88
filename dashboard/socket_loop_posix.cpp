/*
 * Implements the socket loop on Linux with one epoll set that holds the listener, an eventfd for
 * wakes and the watched connections. Each entry carries a pointer as its key, and wait() hands
 * these back to the caller, turning the listener's into null and swallowing the wake's. A loop
 * must be opened before anything else is called, which listen() does before it gives the loop out.
 */
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "dashboard/socket_loop.hpp"

namespace ffb {

namespace {

// Level-triggered epoll, as a plain loop needs: a socket that is not read, because its
// connection waits for something else, is taken out rather than reported again.
class EpollLoop final : public SocketLoop {
  public:
    // Also cleans up after an open() that stopped halfway: descriptors never obtained are still -1
    // and are skipped.
    ~EpollLoop() override {
        for (const int fd : {listener_, poll_, wake_}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    // On false the object is left partly set up, and its destructor closes what was opened.
    bool open(unsigned short port) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        poll_ = ::epoll_create1(EPOLL_CLOEXEC);
        wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (listener_ < 0 || poll_ < 0 || wake_ < 0)
            return false;
        // On Linux SO_REUSEADDR only lets a restart bind while the last run's closed
        // connections linger; it never lets two listeners share the port.
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, SOMAXCONN) != 0)
            return false;
        // Reads the bound address back, because with port 0 the system picks the port and only the
        // socket knows which. The port arrives in network byte order.
        socklen_t size = sizeof address;
        if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return false;
        port_ = ntohs(address.sin_port);
        // The addresses of the two members serve as keys: they are unique while the loop lives, so
        // they cannot equal a caller's pointer to another object. The loop must therefore stay
        // where it is in memory once opened.
        return control(EPOLL_CTL_ADD, listener_, &listener_, EPOLLIN) &&
               control(EPOLL_CTL_ADD, wake_, &wake_, EPOLLIN);
    }

    unsigned short port() const override { return port_; }

    // Taking the listener out of the set leaves it listening: clients still queue in the kernel,
    // and are reported once it is added again.
    void accepting(bool on) override {
        control(on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, listener_, &listener_, EPOLLIN);
    }

    Accepted accept() override {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
            return {.socket = fd, .failed = false};
        // Other errors, such as an empty queue or a client that left before it was accepted, give
        // no socket and no failure, so the caller may simply wait again.
        return {
            .socket = std::nullopt,
            .failed = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM};
    }

    void add(SocketHandle socket, void* key) override {
        control(EPOLL_CTL_ADD, static_cast<int>(socket), key, EPOLLIN);
    }

    void watch(SocketHandle socket, void* key, Watch what) override {
        const int fd = static_cast<int>(socket);
        if (what == Watch::nothing) {
            // An empty event mask would not do, since epoll reports errors and hang-ups whatever
            // the mask says; only removal silences the socket.
            control(EPOLL_CTL_DEL, fd, key, 0);
            return;
        }
        const std::uint32_t events = what == Watch::read ? EPOLLIN : EPOLLOUT;
        // After `nothing` the socket is no longer in the set, so modifying it fails with ENOENT
        // and it is added afresh. Callers need not remember which state it was in.
        if (!control(EPOLL_CTL_MOD, fd, key, events) && errno == ENOENT)
            control(EPOLL_CTL_ADD, fd, key, events);
    }

    // The descriptor leaves the epoll set with its close: it is never shared.
    void close(SocketHandle socket) override { ::close(static_cast<int>(socket)); }

    Transfer read(SocketHandle socket, std::span<char> into) override {
        const ssize_t got = ::recv(static_cast<int>(socket), into.data(), into.size(), 0);
        return transferred(got);
    }

    Transfer write(SocketHandle socket, std::span<const char> bytes) override {
        // A client gone meanwhile must not end the program with SIGPIPE.
        const ssize_t sent =
            ::send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Sending nothing of a non-empty buffer does not mean the client has gone, though
        // transferred() would read a zero that way.
        if (sent == 0 && !bytes.empty())
            return {.status = Transfer::Status::would_block, .size = 0};
        return transferred(sent);
    }

    void shutdown_send(SocketHandle socket) override {
        ::shutdown(static_cast<int>(socket), SHUT_WR);
    }

    std::size_t wait(std::span<void*> ready, int timeout_ms) override {
        epoll_event events[64];
        // Bounded by both arrays, so the keys always fit in `ready`. Events beyond the bound stay
        // pending in the kernel for the next wait.
        const int most = static_cast<int>(std::min<std::size_t>(ready.size(), 64));
        const int count = ::epoll_wait(poll_, events, most, timeout_ms);
        std::size_t reported = 0;
        // A failed or interrupted wait gives a count of -1, which skips the loop and reports
        // nothing.
        for (int i = 0; i < count; ++i) {
            void* const key = events[i].data.ptr;
            if (key == &wake_) {
                // One read sets the eventfd's counter back to zero, however many wakes were added:
                // three wakes before a wait are cleared by a single read. Left unread, it would
                // end every later wait at once. A wake is not counted, so wait() may return 0
                // before its timeout.
                std::uint64_t wakes = 0;
                [[maybe_unused]] const ssize_t ignored = ::read(wake_, &wakes, sizeof wakes);
                continue;
            }
            ready[reported++] = key == &listener_ ? nullptr : key;
        }
        return reported;
    }

    // The counter keeps the wake until it is read, so one sent between two waits is not lost.
    void wake() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wake_, &one, sizeof one);
    }

  private:
    bool control(int operation, int fd, void* key, std::uint32_t events) {
        epoll_event event{};
        event.events = events;
        event.data.ptr = key;
        return ::epoll_ctl(poll_, operation, fd, &event) == 0;
    }

    // Must run right after the system call, while errno still belongs to it. An interrupted call
    // counts as would_block, so the caller tries again when the socket is next reported.
    static Transfer transferred(ssize_t size) {
        if (size > 0)
            return {.status = Transfer::Status::done, .size = static_cast<std::size_t>(size)};
        if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return {.status = Transfer::Status::would_block, .size = 0};
        return {.status = Transfer::Status::ended, .size = 0};
    }

    int listener_ = -1;
    int poll_ = -1;
    int wake_ = -1;
    unsigned short port_ = 0;
};

}  // namespace

std::unique_ptr<SocketLoop> SocketLoop::listen(unsigned short port) {
    auto loop = std::make_unique<EpollLoop>();
    if (!loop->open(port))
        return nullptr;
    return loop;
}

}  // namespace ffb

/*
 * Implements the socket loop on Windows, where each wait builds a fresh list of sockets and passes
 * it to WSAPoll. A map remembers what each connection is watched for; add(), watch() and close()
 * merely edit that map or the socket, and the next wait picks the change up. The caller's keys
 * travel in a second list beside the polled one. Wakes arrive as datagrams on a socket of the
 * loop's own and are drained inside wait(), so the caller does not see them.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "dashboard/socket_loop.hpp"

namespace ffb {

namespace {

// WSAPoll over the few sockets the dashboard holds, rebuilt for each wait; a local UDP socket
// connected to itself carries the wakes, since WSAPoll waits on sockets alone.
class PollLoop final : public SocketLoop {
  public:
    // The sockets are closed before WSACleanup, which ends the use of Winsock and must match a
    // WSAStartup that succeeded; started_ records that.
    ~PollLoop() override {
        for (const SOCKET socket : {listener_, wake_}) {
            if (socket != INVALID_SOCKET)
                ::closesocket(socket);
        }
        if (started_)
            ::WSACleanup();
    }

    bool open(unsigned short port) {
        WSADATA data;
        // No other socket call works before this one has succeeded.
        started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
        if (!started_)
            return false;
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        wake_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (listener_ == INVALID_SOCKET || wake_ == INVALID_SOCKET)
            return false;
        // Windows binds past TIME_WAIT without help, and there SO_REUSEADDR would let another
        // program take the port over; exclusive use keeps it ours.
        const BOOL yes = TRUE;
        ::setsockopt(listener_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                     reinterpret_cast<const char*>(&yes), sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, SOMAXCONN) != 0 || !own_address(listener_, address))
            return false;
        port_ = ntohs(address.sin_port);
        // The port stays 0, so the system picks a free one. It has to be read back before
        // connect(), which needs the real port to aim the socket at itself. Once connected, the
        // socket can send without naming an address and receives datagrams from its own address
        // alone.
        sockaddr_in wake_address{};
        wake_address.sin_family = AF_INET;
        wake_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(wake_, reinterpret_cast<const sockaddr*>(&wake_address), sizeof wake_address) !=
                0 ||
            !own_address(wake_, wake_address) ||
            ::connect(wake_, reinterpret_cast<const sockaddr*>(&wake_address),
                      sizeof wake_address) != 0)
            return false;
        // The wake socket has to be non-blocking too: wait() drains it until nothing is left, and
        // a blocking receive would hang there.
        return non_blocking(listener_) && non_blocking(wake_);
    }

    unsigned short port() const override { return port_; }

    // Takes effect at the next wait, which leaves the listener out of its list while this is
    // false. Clients still queue on the listener meanwhile.
    void accepting(bool on) override { accepting_ = on; }

    Accepted accept() override {
        const SOCKET socket = ::accept(listener_, nullptr, nullptr);
        if (socket != INVALID_SOCKET) {
            // A blocking connection could stall the one thread that serves them all, so it is
            // dropped. The result is then neither a socket nor a failure for want of resources.
            if (!non_blocking(socket)) {
                ::closesocket(socket);
                return {};
            }
            return {.socket = static_cast<SocketHandle>(socket), .failed = false};
        }
        const int error = ::WSAGetLastError();
        return {.socket = std::nullopt, .failed = error == WSAEMFILE || error == WSAENOBUFS};
    }

    void add(SocketHandle socket, void* key) override {
        watched_[static_cast<SOCKET>(socket)] = {key, Watch::read};
    }

    // `nothing` keeps the entry in the map but out of the polled list, so neither data nor a
    // failure of that socket is reported until it is watched again.
    void watch(SocketHandle socket, void* key, Watch what) override {
        watched_[static_cast<SOCKET>(socket)] = {key, what};
    }

    void close(SocketHandle socket) override {
        // The entry goes before the socket does: a closed handle left in the map would be polled
        // again, and Windows may give the same value to a later socket.
        watched_.erase(static_cast<SOCKET>(socket));
        ::closesocket(static_cast<SOCKET>(socket));
    }

    Transfer read(SocketHandle socket, std::span<char> into) override {
        // Winsock takes the length as an int, so a larger buffer is cut to 1 << 30 bytes. The
        // caller learns the real amount from the size returned.
        const int size = static_cast<int>(std::min<std::size_t>(into.size(), 1 << 30));
        return transferred(::recv(static_cast<SOCKET>(socket), into.data(), size, 0));
    }

    Transfer write(SocketHandle socket, std::span<const char> bytes) override {
        const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30));
        return transferred(::send(static_cast<SOCKET>(socket), bytes.data(), size, 0));
    }

    void shutdown_send(SocketHandle socket) override {
        ::shutdown(static_cast<SOCKET>(socket), SD_SEND);
    }

    std::size_t wait(std::span<void*> ready, int timeout_ms) override {
        // Both lists are filled in step, so that keys_[i] belongs to polled_[i]. Clearing keeps
        // their memory, which spares an allocation in most waits.
        polled_.clear();
        keys_.clear();
        polled_.push_back({wake_, POLLRDNORM, 0});
        // A placeholder that keeps the indexes aligned; the wake socket is recognised by its
        // handle and its key is never handed out.
        keys_.push_back(nullptr);
        if (accepting_) {
            polled_.push_back({listener_, POLLRDNORM, 0});
            keys_.push_back(nullptr);
        }
        for (const auto& [socket, entry] : watched_) {
            if (entry.what == Watch::nothing)
                continue;
            const SHORT events = entry.what == Watch::read ? POLLRDNORM : POLLWRNORM;
            polled_.push_back({socket, events, 0});
            keys_.push_back(entry.key);
        }
        const int count = ::WSAPoll(polled_.data(), static_cast<ULONG>(polled_.size()), timeout_ms);
        std::size_t reported = 0;
        // A timeout or an error leaves count at 0 or below, and then no entry is looked at.
        for (std::size_t i = 0; count > 0 && i < polled_.size(); ++i) {
            // Errors and hang-ups set revents without being asked for, so a broken connection is
            // reported under its key and the caller finds out by reading or writing.
            if (polled_[i].revents == 0)
                continue;
            if (polled_[i].fd == wake_) {
                char wakes[64];
                // Each wake is a datagram of its own, so the queue is emptied here; five wakes end
                // one wait, not five.
                while (::recv(wake_, wakes, sizeof wakes, 0) > 0) {
                }
                continue;
            }
            // Goes on past a full `ready` so that a wake is still drained. Sockets left out remain
            // ready and are polled again next time.
            if (reported < ready.size())
                ready[reported++] = keys_[i];
        }
        return reported;
    }

    void wake() override {
        const char one = 1;
        // A full queue of wakes wakes all the same.
        ::send(wake_, &one, 1, 0);
    }

  private:
    struct Entry {
        void* key = nullptr;
        Watch what = Watch::read;
    };

    // Overwrites `address` with what the socket is really bound to, which turns a requested port
    // of 0 into the port chosen.
    static bool own_address(SOCKET socket, sockaddr_in& address) {
        int size = sizeof address;
        return ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    }

    static bool non_blocking(SOCKET socket) {
        u_long on = 1;
        return ::ioctlsocket(socket, FIONBIO, &on) == 0;
    }

    // Must directly follow the socket call, since WSAGetLastError tells of the latest one on this
    // thread.
    static Transfer transferred(int size) {
        if (size > 0)
            return {.status = Transfer::Status::done, .size = static_cast<std::size_t>(size)};
        if (size == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK)
            return {.status = Transfer::Status::would_block, .size = 0};
        return {.status = Transfer::Status::ended, .size = 0};
    }

    bool started_ = false;
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET wake_ = INVALID_SOCKET;
    unsigned short port_ = 0;
    bool accepting_ = true;
    std::unordered_map<SOCKET, Entry> watched_;
    std::vector<WSAPOLLFD> polled_;
    std::vector<void*> keys_;
};

}  // namespace

std::unique_ptr<SocketLoop> SocketLoop::listen(unsigned short port) {
    auto loop = std::make_unique<PollLoop>();
    if (!loop->open(port))
        return nullptr;
    return loop;
}

}  // namespace ffb

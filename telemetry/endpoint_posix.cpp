#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/folders.hpp"
#include "telemetry/telemetry_endpoint.hpp"

namespace ffb {

namespace {

// The socket `dirive` in the runtime folder, which only the user's own processes reach.
// Each attempt binds it afresh; once a client is accepted the listening socket is closed,
// so a second client is refused until the next attempt, as at a pipe with one instance.
class SocketEndpoint final : public TelemetryEndpoint {
  public:
    ~SocketEndpoint() override { close(); }

    bool create() override {
        path_ = telemetry_endpoint_name();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path_.empty() || path_.size() >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
        // Only one program runs at a time, so a socket left here is a crashed run's.
        remove_socket_file();
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0)
            return false;
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            return false;
        bound_ = true;
        return ::listen(listener_, 0) == 0;
    }

    bool wait_for_client() override {
        do {
            client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        } while (client_ < 0 && errno == EINTR);
        close_descriptor(listener_);
        return client_ >= 0;
    }

    std::optional<std::size_t> read(char* into, std::size_t capacity) override {
        ssize_t count = 0;
        do {
            count = ::recv(client_, into, capacity, 0);
        } while (count < 0 && errno == EINTR);
        if (count <= 0)
            return std::nullopt;
        return static_cast<std::size_t>(count);
    }

    void close() override {
        close_descriptor(client_);
        close_descriptor(listener_);
        if (bound_)
            remove_socket_file();
        bound_ = false;
    }

  private:
    static void close_descriptor(int& descriptor) {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
    }

    // Never removes anything but a socket: the name may have been taken by another file.
    void remove_socket_file() const {
        struct stat info {};
        if (::lstat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            ::unlink(path_.c_str());
    }

    std::string path_;
    int listener_ = -1;
    int client_ = -1;
    bool bound_ = false;
};

}  // namespace

std::string telemetry_endpoint_name() {
    const std::filesystem::path dir = runtime_dir();
    return dir.empty() ? std::string() : (dir / "dirive").string();
}

std::unique_ptr<TelemetryEndpoint> make_telemetry_endpoint() {
    return std::make_unique<SocketEndpoint>();
}

}  // namespace ffb

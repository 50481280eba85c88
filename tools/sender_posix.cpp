/*
 * Gives the sender its input and its connection through POSIX file descriptors and a Unix domain
 * stream socket. Each function that succeeds hands back a descriptor wrapped in an object, which
 * the caller then uses only through ByteSource or ByteSink. A failed open or connect leaves its
 * explanation in `error`, returns null and keeps no descriptor open. Calls interrupted by a signal
 * are repeated, so the caller sees data, the end or a real failure.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "telemetry/telemetry_endpoint.hpp"
#include "tools/telemetry_send.hpp"

namespace ffb {

namespace {

class DescriptorSource final : public ByteSource {
  public:
    // `owned` decides who closes: a file opened here is closed with this object, while standard
    // input belongs to the process and stays open.
    DescriptorSource(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}
    ~DescriptorSource() override {
        if (owned_)
            ::close(descriptor_);
    }
    std::optional<std::size_t> read(char* into, std::size_t capacity) override {
        ssize_t count = 0;
        do {
            count = ::read(descriptor_, into, capacity);
        } while (count < 0 && errno == EINTR);
        if (count < 0)
            return std::nullopt;
        return static_cast<std::size_t>(count);
    }

  private:
    int descriptor_;
    bool owned_;
};

class SocketSink final : public ByteSink {
  public:
    explicit SocketSink(int socket) : socket_(socket) {}
    ~SocketSink() override { ::close(socket_); }
    bool write(std::string_view bytes) override {
        // send may take fewer bytes than it was offered. If 300 of 1000 go out, the next turn
        // offers the remaining 700, so true means the whole view was handed to the socket.
        while (!bytes.empty()) {
            // No SIGPIPE when the program has gone: the failed write says it.
            const ssize_t count = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(count));
        }
        return true;
    }

  private:
    int socket_;
};

}  // namespace

std::unique_ptr<ByteSource> open_input(const std::string& path, std::string& error) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = "nao foi possivel abrir " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<DescriptorSource>(descriptor, true);
}

std::unique_ptr<ByteSource> open_standard_input() {
    return std::make_unique<DescriptorSource>(STDIN_FILENO, false);
}

std::unique_ptr<ByteSink> connect_to_program(std::string& error) {
    const std::string path = telemetry_endpoint_name();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating zero must both fit in sun_path, so a path exactly as long as
    // the array is refused too. The copy below relies on this.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        error = "nenhuma pasta de execucao para o socket de telemetria";
        return nullptr;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return nullptr;
    }
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // close may overwrite errno, so the cause of the failed connect is kept first.
        const int cause = errno;
        ::close(socket);
        if (cause == ENOENT)
            error = "nenhum programa escutando em " + path;
        else if (cause == ECONNREFUSED)
            error =
                "nenhum programa escutando em " + path + " (ou outro cliente ja esta conectado)";
        else
            error = "nao foi possivel conectar a " + path + ": " + std::strerror(cause);
        return nullptr;
    }
    return std::make_unique<SocketSink>(socket);
}

}  // namespace ffb

#include <windows.h>

#include "telemetry/telemetry_endpoint.hpp"

namespace ffb {

namespace {

constexpr wchar_t TELEMETRY_PIPE[] = L"\\\\.\\pipe\\dirive";
constexpr DWORD PIPE_BUFFER_SIZE = 65536;

class PipeEndpoint final : public TelemetryEndpoint {
  public:
    ~PipeEndpoint() override { close(); }

    bool create() override {
        // An inbound blocking byte stream with one instance. The exporter runs on this
        // computer, and a named pipe would otherwise also accept clients from the network.
        pipe_ = ::CreateNamedPipeW(
            TELEMETRY_PIPE, PIPE_ACCESS_INBOUND,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
            PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE, 0, nullptr);
        return pipe_ != INVALID_HANDLE_VALUE;
    }

    bool wait_for_client() override {
        // A client that connected between creation and this call is a connection too.
        return ::ConnectNamedPipe(pipe_, nullptr) != 0 || ::GetLastError() == ERROR_PIPE_CONNECTED;
    }

    std::optional<std::size_t> read(char* into, std::size_t capacity) override {
        DWORD count = 0;
        const DWORD wanted =
            capacity < PIPE_BUFFER_SIZE ? static_cast<DWORD>(capacity) : PIPE_BUFFER_SIZE;
        if (!::ReadFile(pipe_, into, wanted, &count, nullptr))
            return std::nullopt;
        return static_cast<std::size_t>(count);
    }

    void close() override {
        if (pipe_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(pipe_);
        pipe_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
};

}  // namespace

std::string telemetry_endpoint_name() {
    return "\\\\.\\pipe\\dirive";
}

std::unique_ptr<TelemetryEndpoint> make_telemetry_endpoint() {
    return std::make_unique<PipeEndpoint>();
}

}  // namespace ffb

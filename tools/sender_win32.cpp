/*
 * Gives the sender its input and its connection through Win32 handles, the connection being the
 * client end of a named pipe. File paths and the pipe name are held as UTF-8 and converted to
 * UTF-16 for the wide-character calls. An opened handle passes to a source or sink object that
 * closes it on destruction, while the standard input handle is only borrowed. Failures to open
 * become text in `error`; later ones become an empty result or false.
 */
#include <windows.h>

#include "host/utf16_win32.hpp"
#include "telemetry/telemetry_endpoint.hpp"
#include "tools/telemetry_send.hpp"

namespace ffb {

namespace {

class HandleSource final : public ByteSource {
  public:
    HandleSource(HANDLE handle, bool owned) : handle_(handle), owned_(owned) {}
    ~HandleSource() override {
        if (owned_)
            ::CloseHandle(handle_);
    }
    std::optional<std::size_t> read(char* into, std::size_t capacity) override {
        DWORD count = 0;
        // ReadFile takes a 32-bit count, so the request is capped before it is narrowed. A larger
        // buffer is just filled in part, and the caller reads again.
        const DWORD wanted = capacity < 65536 ? static_cast<DWORD>(capacity) : 65536;
        if (!::ReadFile(handle_, into, wanted, &count, nullptr)) {
            // The writer of a pipe on standard input has finished: that is the end.
            if (::GetLastError() == ERROR_BROKEN_PIPE)
                return 0;
            return std::nullopt;
        }
        return static_cast<std::size_t>(count);
    }

  private:
    HANDLE handle_;
    bool owned_;
};

class PipeSink final : public ByteSink {
  public:
    explicit PipeSink(HANDLE pipe) : pipe_(pipe) {}
    ~PipeSink() override { ::CloseHandle(pipe_); }
    bool write(std::string_view bytes) override {
        // Writes go out in pieces of at most 65536 bytes: 150000 bytes are offered as 65536, 65536
        // and 18928 when each piece is taken whole. The view advances by the count really written.
        while (!bytes.empty()) {
            DWORD count = 0;
            const DWORD wanted =
                bytes.size() < 65536 ? static_cast<DWORD>(bytes.size()) : DWORD{65536};
            // A successful write of zero bytes also ends the loop, which would otherwise repeat
            // without progress.
            if (!::WriteFile(pipe_, bytes.data(), wanted, &count, nullptr) || count == 0)
                return false;
            bytes.remove_prefix(count);
        }
        return true;
    }

  private:
    HANDLE pipe_;
};

}  // namespace

std::unique_ptr<ByteSource> open_input(const std::string& path, std::string& error) {
    const HANDLE file = ::CreateFileW(utf16_from_utf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error =
            "nao foi possivel abrir " + path + " (erro " + std::to_string(::GetLastError()) + ")";
        return nullptr;
    }
    return std::make_unique<HandleSource>(file, true);
}

std::unique_ptr<ByteSource> open_standard_input() {
    // The handle itself, not the C runtime's text-mode stream: bytes arrive unchanged.
    return std::make_unique<HandleSource>(::GetStdHandle(STD_INPUT_HANDLE), false);
}

std::unique_ptr<ByteSink> connect_to_program(std::string& error) {
    const std::string name = telemetry_endpoint_name();
    const HANDLE pipe = ::CreateFileW(utf16_from_utf8(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        // ERROR_PIPE_BUSY means the pipe exists but its instances are all in use, which is why it
        // gets its own message.
        const DWORD cause = ::GetLastError();
        error = cause == ERROR_PIPE_BUSY ? "outro cliente ja esta conectado a " + name
                                         : "nenhum programa escutando em " + name + " (erro " +
                                               std::to_string(cause) + ")";
        return nullptr;
    }
    return std::make_unique<PipeSink>(pipe);
}

}  // namespace ffb

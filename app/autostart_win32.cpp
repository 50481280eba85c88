#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/autostart.hpp"
#include "host/utf16_win32.hpp"

namespace ffb {

namespace {

const char ENABLE_FAILED[] = "Nao foi possivel ativar o inicio com o sistema";
const char DISABLE_FAILED[] = "Nao foi possivel desativar o inicio com o sistema";
const wchar_t RUN_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The quoted full path: unquoted, a path with spaces (C:\Program Files\...) would make Windows
// try C:\Program.exe first. Wide all the way, so a folder such as C:\Users\João\Jogos keeps its
// letters. Empty when the executable's path is unknown.
std::wstring run_command(const std::filesystem::path& exe) {
    return exe.empty() ? std::wstring() : L"\"" + exe.native() + L"\"";
}

std::optional<std::wstring> read_value(const std::wstring& name) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(),
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The size counts the terminating null.
    value.resize(size / sizeof(wchar_t) > 0 ? size / sizeof(wchar_t) - 1 : 0);
    return value;
}

bool value_is_ours(const std::wstring& name, const std::wstring& command) {
    return !command.empty() && read_value(name) == command;
}

}  // namespace

bool autostart_enabled(const std::filesystem::path& executable) {
    return value_is_ours(utf16_from_utf8(AUTOSTART_VALUE_NAME), run_command(executable));
}

std::string set_autostart(bool enabled, const std::filesystem::path& executable) {
    const std::wstring name = utf16_from_utf8(AUTOSTART_VALUE_NAME);
    const std::wstring command = run_command(executable);
    if (enabled) {
        HKEY key = nullptr;
        if (command.empty() ||
            RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            return ENABLE_FAILED;
        }
        const LSTATUS status = RegSetValueExW(
            key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        return status == ERROR_SUCCESS ? "" : ENABLE_FAILED;
    }
    // Another program's value under our name is not ours to remove.
    if (!value_is_ours(name, command))
        return "";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return DISABLE_FAILED;
    const LSTATUS status = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? "" : DISABLE_FAILED;
}

}  // namespace ffb

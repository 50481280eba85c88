#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "app/autostart.hpp"
#include "app/desktop_entry.hpp"
#include "host/file_replace.hpp"
#include "host/folders.hpp"

namespace ffb {

namespace {

const char ENABLE_FAILED[] = "Nao foi possivel ativar o inicio com o sistema";
const char DISABLE_FAILED[] = "Nao foi possivel desativar o inicio com o sistema";

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when that is unset or not absolute (the
// base directory rules ignore a relative one). Empty without either.
std::filesystem::path autostart_dir() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && std::filesystem::path(config).is_absolute())
        return std::filesystem::path(config) / "autostart";
    const char* home = std::getenv("HOME");
    if (home && std::filesystem::path(home).is_absolute())
        return std::filesystem::path(home) / ".config" / "autostart";
    return {};
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        return std::nullopt;
    return bytes;
}

// The entry this executable writes, and whether the file there now is exactly that.
struct Entry {
    std::filesystem::path file;
    std::optional<std::string> ours;
    bool present_and_ours = false;
};

Entry current_entry() {
    Entry entry;
    const std::filesystem::path dir = autostart_dir();
    const std::filesystem::path exe = executable_path();
    if (dir.empty() || exe.empty())
        return entry;
    entry.file = dir / AUTOSTART_FILE_NAME;
    entry.ours = desktop_entry(exe.native());
    entry.present_and_ours = entry.ours && read_file(entry.file) == entry.ours;
    return entry;
}

}  // namespace

bool autostart_enabled() {
    return current_entry().present_and_ours;
}

std::string set_autostart(bool enabled) {
    const Entry entry = current_entry();
    if (enabled) {
        if (!entry.ours)
            return ENABLE_FAILED;
        std::error_code error;
        std::filesystem::create_directories(entry.file.parent_path(), error);
        if (error || !replace_file(entry.file, *entry.ours))
            return ENABLE_FAILED;
        return "";
    }
    // Someone else's file under our name is not ours to remove.
    if (!entry.present_and_ours)
        return "";
    std::error_code error;
    std::filesystem::remove(entry.file, error);
    return error ? DISABLE_FAILED : "";
}

}  // namespace ffb

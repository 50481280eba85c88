#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "app/autostart.hpp"
#include "app/desktop_entry.hpp"
#include "host/file_replace.hpp"
#include "host/regular_file.hpp"

namespace ffb {

namespace {

const char ENABLE_FAILED[] = "Nao foi possivel ativar o inicio com o sistema";
const char PATH_REFUSED[] =
    "Nao foi possivel ativar o inicio com o sistema: o caminho do programa tem %, um caractere "
    "de controle ou letras que nao sao UTF-8. Mova o programa para outra pasta.";
const char DISABLE_FAILED[] = "Nao foi possivel desativar o inicio com o sistema";

std::string gone_message(const std::filesystem::path& executable) {
    return std::string(ENABLE_FAILED) + ": o programa nao esta mais em " + executable.string() +
           ". Feche-o e abra-o de novo.";
}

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

// Far above any entry we write; a larger file is not ours.
constexpr std::size_t MAX_ENTRY_SIZE = 64 * 1024;

// The entry this executable writes, and whether the file there now is exactly that.
struct Entry {
    std::filesystem::path file;
    std::optional<std::string> ours;
    bool present_and_ours = false;
};

Entry current_entry(const std::filesystem::path& exe) {
    Entry entry;
    const std::filesystem::path dir = autostart_dir();
    if (dir.empty() || exe.empty())
        return entry;
    entry.file = dir / AUTOSTART_FILE_NAME;
    entry.ours = desktop_entry(exe.native());
    // Read as every other file the program reads: something else planted there (a FIFO, a
    // link to a device, a folder) is no entry of ours and never blocks the caller.
    entry.present_and_ours =
        entry.ours && read_file(entry.file, MAX_ENTRY_SIZE, Links::follow) == entry.ours;
    return entry;
}

}  // namespace

bool autostart_enabled(const std::filesystem::path& executable) {
    return current_entry(executable).present_and_ours;
}

std::string set_autostart(bool enabled, const std::filesystem::path& executable) {
    const Entry entry = current_entry(executable);
    if (enabled) {
        if (!entry.ours)
            return entry.file.empty() ? ENABLE_FAILED : PATH_REFUSED;
        std::error_code error;
        if (!std::filesystem::is_regular_file(executable, error))
            return gone_message(executable);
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

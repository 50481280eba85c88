#pragma once

#include <filesystem>
#include <string>

namespace ffb {

// Starting the program with the player's session. The truth lives in the system alone and is
// read from it on every call, never kept in the settings: on Windows the value
// AUTOSTART_VALUE_NAME under HKCU\Software\Microsoft\Windows\CurrentVersion\Run holding the
// quoted path of this executable, on Linux the XDG autostart entry AUTOSTART_FILE_NAME that
// runs it. Only an entry that runs this very executable counts as ours: one that runs another
// copy, or was edited by hand, reads as off, is replaced when the switch is turned on and left
// alone when it is turned off.
inline constexpr char AUTOSTART_VALUE_NAME[] = "OstravikVelantor";
inline constexpr char AUTOSTART_FILE_NAME[] = "ffb_tray.desktop";

// `executable` is this program's path as taken once at start: asked again later, the system
// may name a file that has since been replaced or removed (on Linux, a path ending in
// " (deleted)").

// Whether the system starts `executable` at log-in.
bool autostart_enabled(const std::filesystem::path& executable);

// Writes or removes the entry. Returns an empty text on success; otherwise the message for the
// player, and the system is left as it was. An executable no longer at its path is not written.
std::string set_autostart(bool enabled, const std::filesystem::path& executable);

}  // namespace ffb

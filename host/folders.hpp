#pragma once

#include <filesystem>

namespace ffb {

// Full path of the running executable, resolved from the executable itself.
std::filesystem::path executable_path();

// Folder of the running executable, resolved from the executable itself, not the working
// directory.
std::filesystem::path executable_dir();

// Where the program's resources (dashboard.html) are found: beside the executable.
std::filesystem::path resource_dir();

// Per-user folder for the telemetry socket and the single-instance lock on Linux:
// $XDG_RUNTIME_DIR, else the user's own /run/user/<uid>, else /tmp/ffb_tray-<uid> created with
// mode 0700. Empty on failure, which standard error is told of once.
std::filesystem::path runtime_dir();

}  // namespace ffb

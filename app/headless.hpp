#pragma once

#include <functional>

namespace ffb {

// Where the session has no desktop to hold a tray, runs the program without one: calls
// `on_start`, waits until the user asks the process to end, and returns true; the process then
// ends with status 0. Where a tray can be shown, returns false at once without calling anything.
bool run_headless_if_no_tray(const std::function<void()>& on_start);

}  // namespace ffb

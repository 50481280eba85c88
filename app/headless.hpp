#pragma once

#include <functional>

namespace ffb {

// Runs the program without a tray: calls `on_start`, then waits until the user asks the
// process to end. Returns when it should end with status 0. On Windows, which has no headless
// mode and ends through its tray, it stands in until the tray exists and never returns.
void run_headless(const std::function<void()>& on_start);

}  // namespace ffb

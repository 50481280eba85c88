#pragma once

#include "state/shared.hpp"
#include "state/wheel_report.hpp"

namespace ffb {

// Where the program stands apart from the game's values: what the force-feedback worker
// publishes of its wheel, for the tray, the page and the player's actions. Owned by that worker
// (ffb/ffb_worker.hpp), which alone writes it; read from any thread.
struct ProgramStatus {
    Shared<WheelReport> wheel_state;
};

}  // namespace ffb

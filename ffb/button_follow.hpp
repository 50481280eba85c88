#pragma once

#include <optional>

#include "ffb/wheel_buttons.hpp"

namespace ffb {

struct FfbWorker;

// The wheel's buttons as the force-feedback worker follows them from tick to tick.
struct ButtonFollow {
    std::optional<int> bound;  // the button the press watch follows
    PressWatch press;
    std::optional<ButtonListen> listen;  // waiting for a press to bind
};

// The page asked to bind a button: the next press of any button binds it.
void listen_for_press(FfbWorker& worker, double now);

// After the tick: a press of the bound button flips the master switch, as the tray's menu does;
// while listening, the first press of any button is bound instead.
void follow_buttons(FfbWorker& worker, double now);

// The wheel is let go: a binding waited for ends with it.
void drop_buttons(FfbWorker& worker);

}  // namespace ffb

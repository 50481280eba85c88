#pragma once

#include <cassert>
#include <thread>

namespace ffb {

// The wheel belongs to the force-feedback worker alone: SDL binds its joystick and haptic state
// to the thread that initialised it (on Windows its hidden device window lives there), and a
// call from any other thread races the worker's ticks. A wheel takes the thread of its first
// call, init(), which the worker makes as it starts, and debug builds check every later call
// against it, as SDL checks its joystick lock (SDL_AssertJoysticksLocked). Release builds
// check nothing.
class WheelThread {
  public:
    void take() { owner_ = std::this_thread::get_id(); }
    // Before init() nothing is owned yet, and nothing is checked.
    void check() const {
        assert((owner_ == std::thread::id() || owner_ == std::this_thread::get_id()) &&
               "the wheel is called only from the force-feedback worker");
    }

  private:
    std::thread::id owner_;
};

}  // namespace ffb

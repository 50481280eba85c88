#pragma once

namespace ffb {

// Two readings of time and pauses. Every time-dependent term takes its clock from the caller, so
// tests drive it with exact times instead of sleeping.
class Clock {
  public:
    virtual ~Clock() = default;
    // Wall-clock seconds since the Unix epoch: the phase of the vibrations and the time of day
    // of what is shown or named. The system may set it back or forward at any moment, so no
    // duration is ever taken from it.
    virtual double now() = 0;
    // Seconds from an arbitrary start that only ever moves on at the pace of real time: every
    // duration and age.
    virtual double monotonic() = 0;
    virtual void sleep(double seconds) = 0;
};

// The real clock; on Windows its pause uses a high-resolution timer so that 8 ms stays 8 ms, and
// hands the thread's window messages on while it waits (host/pause_win32.hpp says why).
Clock& system_clock();

}  // namespace ffb

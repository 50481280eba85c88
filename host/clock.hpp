#pragma once

namespace ffb {

// Wall-clock time and pauses. Every time-dependent term takes its clock from the caller, so
// tests drive it with exact times instead of sleeping.
class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since the Unix epoch.
    virtual double now() = 0;
    virtual void sleep(double seconds) = 0;
};

// The real clock; on Windows its pause uses a high-resolution timer so that 8 ms stays 8 ms, and
// hands the thread's window messages on while it waits (host/pause_win32.hpp says why).
Clock& system_clock();

}  // namespace ffb

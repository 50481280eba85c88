/*
 * Adds the process's kernel and user times in seconds, or gives 0.0 if they can't be read.
 */
#include <windows.h>

#include "bench/process_cpu.hpp"

namespace ffb::bench {

namespace {

// The two 32-bit halves form one count of 100 ns units: 15000000 gives 1.5.
double seconds_of(const FILETIME& time) {
    ULARGE_INTEGER hundreds_of_ns;
    hundreds_of_ns.LowPart = time.dwLowDateTime;
    hundreds_of_ns.HighPart = time.dwHighDateTime;
    return static_cast<double>(hundreds_of_ns.QuadPart) / 1e7;
}

}  // namespace

double process_cpu_seconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0.0;
    return seconds_of(kernel) + seconds_of(user);
}

}  // namespace ffb::bench

/*
 * Reads the CPU clock of the whole process, all threads together, in seconds.
 */
#include <time.h>

#include "bench/process_cpu.hpp"

namespace ffb::bench {

double process_cpu_seconds() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

}  // namespace ffb::bench

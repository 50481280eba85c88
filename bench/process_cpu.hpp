#pragma once

namespace ffb::bench {

// CPU seconds this process has used so far, user and system together.
double process_cpu_seconds();

}  // namespace ffb::bench

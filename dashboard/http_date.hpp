#pragma once

#include <string>

namespace ffb {

// The HTTP Date header's form of a wall-clock time: "Tue, 15 Dec 2026 06:00:19 GMT".
std::string http_date(double seconds_since_epoch);

}  // namespace ffb

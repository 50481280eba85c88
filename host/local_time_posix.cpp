/*
 * Takes the offset from localtime_r; floor puts -0.5 in second -1, where a bare cast gives 0.
 */
#include <cmath>
#include <ctime>

#include "host/local_time.hpp"

namespace ffb {

long utc_offset_at(double time) {
    const auto seconds = static_cast<std::time_t>(std::floor(time));
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}

}  // namespace ffb

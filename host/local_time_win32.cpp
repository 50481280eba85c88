#include <cmath>
#include <ctime>

#include "host/local_time.hpp"

namespace ffb {

long utc_offset_at(double time) {
    // The local calendar reading taken as if it were UTC, less the time itself: Windows' C
    // runtime gives no offset field.
    const auto seconds = static_cast<__time64_t>(std::floor(time));
    std::tm local{};
    if (::_localtime64_s(&local, &seconds) != 0)
        return 0;
    const __time64_t as_utc = ::_mkgmtime64(&local);
    if (as_utc == -1)
        return 0;
    return static_cast<long>(as_utc - seconds);
}

}  // namespace ffb

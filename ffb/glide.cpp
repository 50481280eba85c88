#include "ffb/glide.hpp"

#include <algorithm>

#include "state/connection_epoch.hpp"

namespace ffb {

std::int16_t Glide::level(std::int16_t computed, bool enabled, std::uint64_t epoch, Clock& clock) {
    if (!enabled) {
        // A player who switches force off wants it gone at once.
        enabled_ = false;
        active_ = false;
        sent_ = 0;
        return 0;
    }
    // While a group is being written its values may land after this tick's reading: the glide
    // holds until a tick sees the group done.
    const bool writing = ConnectionEpoch::is_writing(epoch);
    const bool transition = !enabled_ || epoch != epoch_ || writing || restart_;
    restart_ = false;
    enabled_ = true;
    epoch_ = epoch;
    if (!transition && !active_) {
        sent_ = computed;
        return computed;
    }

    const double now = clock.monotonic();
    if (transition)
        since_ = now;
    active_ = now - since_ < GLIDE_MAX_SECONDS;
    if (active_) {
        const int gap = computed - sent_;
        if (gap < -GLIDE_LEVEL_STEP || gap > GLIDE_LEVEL_STEP)
            computed = static_cast<std::int16_t>(
                sent_ + std::clamp(gap, -GLIDE_LEVEL_STEP, GLIDE_LEVEL_STEP));
        else if (!writing)
            active_ = false;  // met it
    }
    sent_ = computed;
    return computed;
}

}  // namespace ffb

#pragma once

namespace ffb {

// Seconds the player's local time is ahead of UTC at `time` (UTC seconds since the epoch), as
// the system's zone says, summer time included; 0 when the system cannot tell.
long utc_offset_at(double time);

}  // namespace ffb

#pragma once

namespace ffb {

// The two ways the Windows clock pauses; declared here so that each can be tested alone.

// Waits on a high-resolution waitable timer owned by the calling thread. Returns false, without
// waiting, where the system refuses such a timer (before Windows 10 1803).
bool pause_high_resolution(double seconds);

// Raises the system timer resolution to 1 ms, once per process, and waits with Sleep.
void pause_coarse(double seconds);

}  // namespace ffb

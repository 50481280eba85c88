#pragma once

namespace ffb {

// The two ways the Windows clock pauses; declared here so that each can be tested alone.
//
// Both take the calling thread's window messages while they wait, and hand each to its window
// at once (dispatch_thread_messages). The force worker owns a window without knowing it: SDL2
// makes a hidden one on the thread that calls SDL_Init and registers it for HID device
// notifications. WM_DEVICECHANGE there starts two timers (0.3 s and 2 s) whose WM_TIMER tells
// the next SDL_JoystickUpdate to list the devices again. Where the system has
// CM_Register_Notification (Windows 8 and later) SDL also learns of devices without the window;
// where it lacks it (Windows 7; Wine 8, whose cfgmgr32 has none) the window is SDL's only
// news, so a worker that never took its messages never saw a wheel plugged in after the start,
// nor one pulled out. The sender of WM_DEVICECHANGE waits only so long for an answer (2 s under
// Wine), so taking the messages now and then between pauses would lose some. No thread that
// pauses through these runs a message loop of its own.

// Waits on a high-resolution waitable timer owned by the calling thread. Returns false, without
// waiting, where the system refuses such a timer (before Windows 10 1803).
bool pause_high_resolution(double seconds);

// Raises the system timer resolution to 1 ms, once per process, and waits for the time asked.
void pause_coarse(double seconds);

// Hands every message queued for the calling thread to its window; returns at once when there
// is none.
void dispatch_thread_messages();

}  // namespace ffb

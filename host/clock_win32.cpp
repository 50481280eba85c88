#include <windows.h>

#include <chrono>
#include <cmath>

#include "host/clock.hpp"
#include "host/pause_win32.hpp"

// Older mingw-w64 headers lack the flag; its value is fixed by the Windows API.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace ffb {

namespace {

// A waitable timer can serve only one waiting thread, so each thread that pauses has its own.
class ThreadTimer {
  public:
    ThreadTimer()
        : handle_(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                         TIMER_ALL_ACCESS)) {}
    ~ThreadTimer() {
        if (handle_ != nullptr)
            CloseHandle(handle_);
    }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

    HANDLE handle() const { return handle_; }

  private:
    HANDLE handle_;
};

class Win32Clock final : public Clock {
  public:
    double now() override {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    double monotonic() override {
        // The counter's frequency is fixed at boot. Whole seconds and the remainder are
        // converted apart, so that a counter running for weeks loses no precision.
        static const LONGLONG frequency = [] {
            LARGE_INTEGER f;
            QueryPerformanceFrequency(&f);
            return f.QuadPart;
        }();
        LARGE_INTEGER count;
        QueryPerformanceCounter(&count);
        return static_cast<double>(count.QuadPart / frequency) +
               static_cast<double>(count.QuadPart % frequency) / static_cast<double>(frequency);
    }
    void sleep(double seconds) override {
        if (!pause_high_resolution(seconds))
            pause_coarse(seconds);
    }
};

}  // namespace

void dispatch_thread_messages() {
    // Messages sent from other threads (WM_DEVICECHANGE) are handed over inside PeekMessage;
    // posted ones (WM_TIMER) come back here.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool pause_high_resolution(double seconds) {
    thread_local ThreadTimer timer;
    if (timer.handle() == nullptr)
        return false;
    if (!(seconds > 0.0))
        return true;
    // A negative due time is relative, in units of 100 ns.
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(std::ceil(seconds * 1e7));
    if (!SetWaitableTimer(timer.handle(), &due, 0, nullptr, nullptr, FALSE))
        return false;
    const HANDLE handle = timer.handle();
    while (MsgWaitForMultipleObjectsEx(1, &handle, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
           WAIT_OBJECT_0 + 1)
        dispatch_thread_messages();
    return true;
}

void pause_coarse(double seconds) {
    // A process with no visible window may otherwise keep the default 15.6 ms resolution,
    // which would stretch every 8 ms pause to 16 ms. Never lowered again: the process needs
    // it for as long as it lives.
    [[maybe_unused]] static const MMRESULT raised = timeBeginPeriod(1);
    if (!(seconds > 0.0))
        return;
    // Timed by the performance counter: GetTickCount64 moves in steps of the 15.6 ms tick.
    using std::chrono::steady_clock;
    const steady_clock::time_point end =
        steady_clock::now() +
        std::chrono::duration_cast<steady_clock::duration>(std::chrono::duration<double>(seconds));
    for (steady_clock::time_point now = steady_clock::now(); now < end; now = steady_clock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        if (MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left), QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0)
            dispatch_thread_messages();
    }
}

Clock& system_clock() {
    static Win32Clock clock;
    return clock;
}

}  // namespace ffb

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "host/clock.hpp"
#include "host/pause_win32.hpp"

namespace {

double seconds_taken(const std::function<void()>& pause) {
    const auto start = std::chrono::steady_clock::now();
    pause();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Only the lower bound is checked: a pause that returns early would make the force loop spin
// faster than 125 ticks a second. How close to 8 ms it stays is measured by the tick bench.
TEST(Pause, EveryWayWaitsAtLeastTheTimeAsked) {
    const struct {
        const char* name;
        std::function<void()> pause;
    } cases[] = {
        {"system clock", [] { ffb::system_clock().sleep(0.02); }},
        {"coarse", [] { ffb::pause_coarse(0.02); }},
        {"high resolution",
         [] {
             if (!ffb::pause_high_resolution(0.02))
                 ffb::pause_coarse(0.02);
         }},
    };
    for (const auto& c : cases) {
        // Timer expiry may be rounded to the clock's tick, hence the small allowance.
        EXPECT_GE(seconds_taken(c.pause), 0.0195) << c.name;
    }
}

TEST(Pause, NothingToWaitForReturnsAtOnceWithoutFailing) {
    ffb::pause_coarse(0.0);
    ffb::pause_coarse(-1.0);
    // Only a refused timer may report false; a zero pause on a working timer is no failure.
    const bool high_resolution = ffb::pause_high_resolution(0.01);
    EXPECT_EQ(ffb::pause_high_resolution(0.0), high_resolution);
    EXPECT_EQ(ffb::pause_high_resolution(-1.0), high_resolution);
}

TEST(Pause, SystemClockTellsWallClockSeconds) {
    const double before = ffb::system_clock().now();
    ffb::system_clock().sleep(0.01);
    const double after = ffb::system_clock().now();
    EXPECT_GT(before, 1.6e9);  // seconds since 1970, not since boot or in 100 ns units
    EXPECT_GT(after, before);
}

// A hidden window of the pausing thread, as SDL2's device window is the force worker's: when
// each of a message sent from another thread and a timer of its own reached it.
struct Arrivals {
    std::optional<std::chrono::steady_clock::time_point> sent, timer;
};
Arrivals arrivals;

LRESULT CALLBACK record_arrival(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) {
        arrivals.sent = std::chrono::steady_clock::now();
        return 0;
    }
    if (message == WM_TIMER) {
        KillTimer(window, wparam);
        arrivals.timer = std::chrono::steady_clock::now();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

TEST(Pause, EveryWayHandsTheThreadsWindowItsMessagesWhileItWaits) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = record_arrival;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"ffb_pause_test";
    ASSERT_NE(RegisterClassExW(&window_class), 0);
    const struct {
        const char* name;
        std::function<void()> pause;
    } cases[] = {
        {"system clock", [] { ffb::system_clock().sleep(0.4); }},
        {"coarse", [] { ffb::pause_coarse(0.4); }},
        {"high resolution",
         [] {
             if (!ffb::pause_high_resolution(0.4))
                 ffb::pause_coarse(0.4);
         }},
    };
    for (const auto& c : cases) {
        const HWND window =
            CreateWindowExW(0, L"ffb_pause_test", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr) << c.name;
        arrivals = {};
        // As SDL does on WM_DEVICECHANGE: a timer whose WM_TIMER tells it to list the devices.
        SetTimer(window, 1, 50, nullptr);
        // As Wine's device notification does: a message sent from another thread, which waits
        // only so long for the answer.
        bool answered = false;
        std::thread sender([&] {
            Sleep(100);
            DWORD_PTR result = 0;
            answered =
                SendMessageTimeoutW(window, WM_APP, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
        });
        c.pause();
        const auto pause_end = std::chrono::steady_clock::now();
        sender.join();
        EXPECT_TRUE(answered) << c.name;
        ASSERT_TRUE(arrivals.sent && arrivals.timer) << c.name;
        EXPECT_LT(*arrivals.sent, pause_end) << c.name;
        EXPECT_LT(*arrivals.timer, pause_end) << c.name;
        DestroyWindow(window);
    }
    UnregisterClassW(L"ffb_pause_test", GetModuleHandleW(nullptr));
}

}  // namespace

// Ticks per second of the force loop as it runs on this platform: the real tick and the real
// 8 ms pause, with the fake wheel in place of a device, and how the intervals between ticks
// spread.
//   tick_rate [seconds]   (default 10)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "ffb/wheel_lifecycle.hpp"
#include "host/clock.hpp"
#include "state/state.hpp"
#include "tests/support/fake_wheel.hpp"

namespace {

// The interval below which `share` of them lie (nearest rank); `sorted` is not empty.
double quantile(const std::vector<double>& sorted, double share) {
    const auto rank = static_cast<std::size_t>(share * static_cast<double>(sorted.size()));
    return sorted[std::min(rank, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    ffb::State state;
    const ffb::SettingsStore settings;
    ffb::testing::FakeWheel wheel;
    ffb::Clock& clock = ffb::system_clock();
    ffb::Monitor monitor(clock);
    ffb::FfbWorker worker{{state, settings, monitor, clock}, wheel};
    std::ostringstream ignored;
    if (!ffb::ffb_start(worker, ignored))
        return 1;
    // Moves the wheel a little each tick so the spring and damper do their usual work.
    for (int i = 0; i < 64; ++i)
        wheel.positions.push_back(static_cast<std::int16_t>(i * 400 - 12800));

    using steady = std::chrono::steady_clock;
    std::vector<double> intervals;
    intervals.reserve(static_cast<std::size_t>(seconds * 130.0) + 16);
    const auto start = steady::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    auto last = start;
    while (last < end) {
        ffb::ffb_tick(worker.context, *worker.life.device, *worker.tick);
        clock.sleep(0.008);
        const auto now = steady::now();
        intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    const double elapsed = std::chrono::duration<double>(last - start).count();
    const auto ticks = static_cast<double>(intervals.size());
    std::sort(intervals.begin(), intervals.end());
    std::printf(
        "ticks: %zu in %.2f s, %.1f ticks/s; interval ms: median %.3f, p99 %.3f, max %.3f\n",
        intervals.size(), elapsed, ticks / elapsed, quantile(intervals, 0.5),
        quantile(intervals, 0.99), intervals.back());
    return 0;
}

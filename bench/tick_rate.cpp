// Ticks per second of the force loop as it runs on this platform, at each rate a wheel may be
// given: the worker's own steps (the real tick and its real pause), with the fake wheel in place
// of a device, and how the intervals between ticks spread against the period. Then the loop's CPU
// at 500 a second beside a bare loop of 2 ms pauses, in turns within the same run.
//   tick_rate [seconds] [rate]   (default 10 s a rate, every rate; with a rate, that one alone)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "bench/process_cpu.hpp"
#include "ffb/wheel_lifecycle.hpp"
#include "host/clock.hpp"
#include "state/state.hpp"
#include "tests/support/fake_wheel.hpp"

namespace {

using steady = std::chrono::steady_clock;

// The interval below which `share` of them lie (nearest rank); `sorted` is not empty.
double quantile(const std::vector<double>& sorted, double share) {
    const auto rank = static_cast<std::size_t>(share * static_cast<double>(sorted.size()));
    return sorted[std::min(rank, sorted.size() - 1)];
}

// The force-feedback worker on the fake wheel and the real clock, at one rate.
struct Loop {
    explicit Loop(int rate) {
        if (!ffb::ffb_start(worker, ignored))
            std::exit(1);
        settings.change_wheel(worker.life.current,
                              [rate](ffb::WheelSettings& wheel) { wheel.tick_rate = rate; });
    }
    void step() {
        // The wheel sweeps back and forth, so the spring and damper do their usual work.
        wheel.position = static_cast<std::int16_t>(ticks++ % 64 * 400 - 12800);
        ffb::ffb_step(worker, ignored);
        wheel.updates.clear();
    }

    ffb::State state;
    ffb::SettingsStore settings;
    ffb::testing::FakeWheel wheel;
    ffb::Monitor monitor{ffb::system_clock(), ffb::Monitor::Keeping::everything};
    ffb::FfbWorker worker{{state, settings, monitor, ffb::system_clock()}, wheel};
    std::ostringstream ignored;
    int ticks = 0;
};

void intervals_at(int rate, double seconds) {
    Loop loop(rate);
    std::vector<double> intervals;
    intervals.reserve(static_cast<std::size_t>(seconds * rate * 1.1) + 16);
    const auto start = steady::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    auto last = start;
    while (last < end) {
        loop.step();
        const auto now = steady::now();
        intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    const double elapsed = std::chrono::duration<double>(last - start).count();
    const double period = 1000.0 / rate;
    std::sort(intervals.begin(), intervals.end());
    const double p99 = quantile(intervals, 0.99);
    std::printf(
        "rate %d: %zu ticks in %.2f s, %.1f ticks/s (%.3f of the rate); interval ms: median "
        "%.3f, p99 %.3f (%.3f of the %.1f ms period), max %.3f\n",
        rate, intervals.size(), elapsed, static_cast<double>(intervals.size()) / elapsed,
        static_cast<double>(intervals.size()) / elapsed / rate, quantile(intervals, 0.5), p99,
        p99 / period, period, intervals.back());
}

// The process's CPU seconds over `seconds` of `body` run again and again.
template <typename Body>
double cpu_over(double seconds, Body body) {
    const double cpu_before = ffb::bench::process_cpu_seconds();
    const auto end = steady::now() + std::chrono::duration<double>(seconds);
    while (steady::now() < end)
        body();
    return ffb::bench::process_cpu_seconds() - cpu_before;
}

void cpu_at_500(double seconds) {
    Loop loop(500);
    ffb::Clock& clock = ffb::system_clock();
    // In turns, so that the machine's load falls on both alike.
    constexpr int TURNS = 4;
    double loop_cpu = 0.0;
    double bare_cpu = 0.0;
    for (int turn = 0; turn < TURNS; ++turn) {
        loop_cpu += cpu_over(seconds / TURNS, [&] { loop.step(); });
        bare_cpu += cpu_over(seconds / TURNS, [&] { clock.sleep(0.002); });
    }
    std::printf(
        "CPU at 500 a second, %.1f s each in %d turns: force loop %.3f s (%.2f %% of one core), "
        "bare 2 ms sleep loop %.3f s (%.2f %%): %.2f times the bare loop\n",
        seconds, TURNS, loop_cpu, 100.0 * loop_cpu / seconds, bare_cpu, 100.0 * bare_cpu / seconds,
        loop_cpu / bare_cpu);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (argc > 2) {
        intervals_at(std::atoi(argv[2]), seconds);
        return 0;
    }
    for (const int rate : ffb::TICK_RATES)
        intervals_at(rate, seconds);
    cpu_at_500(seconds);
    return 0;
}

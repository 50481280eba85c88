// Ticks per second of the force loop as it runs on this platform: the real tick and the real
// 8 ms pause, with the fake wheel in place of a device.
//   tick_rate [seconds]   (default 10)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "fakes/fake_wheel.hpp"
#include "ffb/force_loop.hpp"
#include "host/clock.hpp"
#include "state/state.hpp"

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    ffb::State state;
    ffb::testing::FakeWheel wheel;
    ffb::Clock& clock = ffb::system_clock();
    ffb::FfbWorker worker{state, wheel, clock};
    std::ostringstream ignored;
    if (!ffb::ffb_start(worker, ignored))
        return 1;
    // Moves the wheel a little each tick so the spring and damper do their usual work.
    for (int i = 0; i < 64; ++i)
        wheel.positions.push_back(static_cast<std::int16_t>(i * 400 - 12800));

    using steady = std::chrono::steady_clock;
    const auto start = steady::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    long ticks = 0;
    double longest = 0.0;
    auto last = start;
    while (steady::now() < end) {
        ffb::ffb_tick(worker);
        clock.sleep(0.008);
        ++ticks;
        const auto now = steady::now();
        longest = std::max(longest, std::chrono::duration<double>(now - last).count());
        last = now;
    }
    const double elapsed = std::chrono::duration<double>(steady::now() - start).count();
    std::printf("ticks: %ld in %.2f s, %.1f ticks/s, mean tick %.3f ms, longest %.3f ms\n", ticks,
                elapsed, ticks / elapsed, 1000.0 * elapsed / ticks, 1000.0 * longest);
    return 0;
}

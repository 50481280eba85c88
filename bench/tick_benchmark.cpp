// The work of one enabled force tick, which has 8 ms to spare but should take about a
// microsecond: every effect on, tipping risk, a stuck wheel on a field, and jolts alive.
#include <benchmark/benchmark.h>

#include "ffb/force_loop.hpp"
#include "tests/support/fake_clock.hpp"

namespace {

using ffb::State;

void driving_on_a_slope(State& state) {
    state.speed.store(12.0);
    state.rpm.store(1500.0);
    state.pitch.store(-9.0);
    state.mass.store(10000.0);
    state.total_mass.store(16000.0);
    state.wheel_slip.store(0.5);
    state.stuck_since.store(0.0);
    state.is_on_field.store(true);
    state.gear.store(3);
    state.implement_count.store(1);
}

void BM_ComputeForceWithLiveJolts(benchmark::State& bench) {
    State state;
    driving_on_a_slope(state);
    ffb::testing::FakeClock clock(1'700'000'000.0);
    ffb::EventDetector detector(state, clock);
    int tick = 0;
    int last_pos = 0;
    std::size_t live_jolts = 0;
    for (auto _ : bench) {
        // Ticks 8 ms apart; a gear change every 4th tick, an implement every 30th, the engine
        // every 50th, and a speed that swings hard enough to brake now and then.
        clock.time += 0.008;
        ++tick;
        if (tick % 4 == 0)
            state.gear.store(state.gear.load() == 3 ? 4 : 3);
        if (tick % 30 == 0)
            state.implement_count.store(state.implement_count.load() == 1 ? 2 : 1);
        if (tick % 50 == 0)
            state.engine_started.store(!state.engine_started.load());
        state.speed.store(tick % 20 == 0 ? 11.9 : 12.0);
        const int pos = tick * 397 % 60000 - 30000;
        benchmark::DoNotOptimize(ffb::compute_force(state, clock, detector, pos, pos - last_pos));
        last_pos = pos;
        live_jolts += detector.active_jolts().size();
    }
    bench.counters["live_jolts"] =
        benchmark::Counter(static_cast<double>(live_jolts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ComputeForceWithLiveJolts);

// The same steady drive with the real clock, whose readings the tick takes at each term.
void BM_ComputeForceSystemClock(benchmark::State& bench) {
    State state;
    driving_on_a_slope(state);
    ffb::Clock& clock = ffb::system_clock();
    state.stuck_since.store(clock.now());
    ffb::EventDetector detector(state, clock);
    int pos = 0;
    for (auto _ : bench) {
        pos = (pos + 397) % 30000;
        benchmark::DoNotOptimize(ffb::compute_force(state, clock, detector, pos, 397));
    }
}
BENCHMARK(BM_ComputeForceSystemClock);

}  // namespace

// The work of one enabled force tick, which has 8 ms to spare but should take about a
// microsecond: every effect on, tipping risk, a stuck wheel on a field, and jolts alive.
#include <benchmark/benchmark.h>

#include "ffb/force_tick.hpp"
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
    const ffb::Settings settings;
    ffb::EventDetector detector(state, clock);
    int tick = 0;
    int last_pos = 0;
    std::size_t live_jolts = 0;
    for (auto _ : bench) {
        // Ticks 8 ms apart; a gear change every 4th tick, an implement every 30th, the engine
        // every 50th, and a speed that swings hard enough to brake now and then.
        clock.advance(0.008);
        ++tick;
        if (tick % 4 == 0)
            state.gear.store(state.gear.load() == 3 ? 4 : 3);
        if (tick % 30 == 0)
            state.implement_count.store(state.implement_count.load() == 1 ? 2 : 1);
        if (tick % 50 == 0)
            state.engine_started.store(!state.engine_started.load());
        state.speed.store(tick % 20 == 0 ? 11.9 : 12.0);
        const int pos = tick * 397 % 60000 - 30000;
        benchmark::DoNotOptimize(
            ffb::compute_force(state, settings, clock, detector, pos, pos - last_pos));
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
    state.stuck_since.store(clock.monotonic());
    const ffb::Settings settings;
    ffb::EventDetector detector(state, clock);
    int pos = 0;
    for (auto _ : bench) {
        pos = (pos + 397) % 30000;
        benchmark::DoNotOptimize(ffb::compute_force(state, settings, clock, detector, pos, 397));
    }
}
BENCHMARK(BM_ComputeForceSystemClock);

// A wheel whose calls cost nothing, so the benchmark below is the tick itself.
class BenchWheel final : public ffb::WheelDevice {
  public:
    ffb::WheelIdentity identity() override { return {}; }
    unsigned capabilities() override { return ffb::HAPTIC_CONSTANT; }
    bool attached() override { return true; }
    void set_autocenter(int) override {}
    int new_effect(ffb::DirectionType) override { return 0; }
    void set_gain(int) override {}
    void run_effect(int) override {}
    std::int16_t read_axis() override {
        pos_ = static_cast<std::int16_t>((pos_ + 397) % 30000);
        return pos_;
    }
    ffb::WheelButtons buttons() override { return {}; }
    bool update_level(int, std::int16_t level) override {
        benchmark::DoNotOptimize(level);
        return true;
    }
    void update_direction(int, ffb::DirectionType, std::int32_t, std::int16_t) override {}

  private:
    std::int16_t pos_ = 0;
};

// The whole tick (axis, terms, level) with and without its record, side by side in one run:
// the second over the first is what recording costs.
void tick(benchmark::State& bench, bool recorded) {
    State state;
    driving_on_a_slope(state);
    ffb::testing::FakeClock clock(1'700'000'000.0);
    BenchWheel wheel;
    const ffb::SettingsStore settings;
    ffb::Monitor monitor(
        clock, recorded ? ffb::Monitor::Keeping::everything : ffb::Monitor::Keeping::nothing);
    const ffb::FfbContext context{state, settings, monitor, clock};
    ffb::TickState tick(context, 0);
    for (auto _ : bench) {
        clock.advance(0.008);
        ffb::ffb_tick(context, wheel, tick);
    }
}
void BM_Tick(benchmark::State& bench) {
    tick(bench, false);
}
void BM_TickRecorded(benchmark::State& bench) {
    tick(bench, true);
}
BENCHMARK(BM_Tick);
BENCHMARK(BM_TickRecorded);

}  // namespace

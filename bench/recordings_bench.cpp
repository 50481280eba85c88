// What one listing of the recordings costs while one is being written, as a page polling
// GET /recordings sees it. Each iteration one more read reaches the file (a second after the one
// before, so it is written out at once) and the list is taken. The argument is the recording's
// size in MiB when the polling begins: the listing should cost the same at 63 as at 0.
#include <benchmark/benchmark.h>

#include <string>

#include "telemetry/recordings.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

const std::string BODY = "BODY§23.418§1712.5§1§2200§-0.0312§11.25§17.8§0.042§1§0§2§4§17\n";

void BM_ListingWhileRecording(benchmark::State& run) {
    const ffb::testing::TempFolder folder("ffb_bench_");
    ffb::State state;
    ffb::SettingsStore settings;
    ffb::testing::FakeClock clock;
    ffb::Monitor monitor(clock, ffb::Monitor::Keeping::nothing);
    ffb::Recordings recordings(folder / "gravacoes", state, settings, monitor, clock);
    if (!recordings.start_recording().empty()) {
        run.SkipWithError("the recording was refused");
        return;
    }
    ffb::TelemetryRecorder& recorder = *recordings.sink().recorder;
    const auto nothing_in_force = [] { return std::string(); };
    double now = clock.now();
    recorder.connection_opened(now);
    const std::string block(ffb::TelemetryRecorder::FLUSH_BYTES, 'b');
    const std::int64_t blocks = run.range(0) * 1024 * 1024 / ffb::TelemetryRecorder::FLUSH_BYTES;
    for (std::int64_t i = 0; i < blocks; ++i)
        recorder.read(now += 0.001, block, nothing_in_force);
    for (auto _ : run) {
        recorder.read(now += 1.0, BODY, nothing_in_force);
        benchmark::DoNotOptimize(recordings.status());
    }
    if (!recorder.writing())
        run.SkipWithError("the recording ended before the polling did");
}
// Fixed iterations: the recording must stay under its 30 minutes and 64 MiB.
BENCHMARK(BM_ListingWhileRecording)
    ->Arg(0)
    ->Arg(40)
    ->Arg(63)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

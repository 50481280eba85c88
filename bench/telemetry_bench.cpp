// How much telemetry the worker digests: one exporter body with all 18 fields, decoded, cut and
// applied, in reads of the size the exporter writes (one message) and of a full 64 KiB read.
#include <benchmark/benchmark.h>

#include <string>

#include "telemetry/telemetry_message.hpp"
#include "telemetry/telemetry_stream.hpp"

namespace {

const std::string HEADER =
    "HEADER§Speed§RPM§IsEngineStarted§RPMMax§Pitch§Mass§TotalMass§WheelSlip§IsOnField§"
    "IsHandBrakeOn§AttachedImplementsCount§Gear§FieldId§VehicleName§ImplementName§CargoFillType§"
    "CargoFillLevel§CargoFillCapacity";
const std::string BODY =
    "BODY§23.418§1712.5¶1800§1§2200§-0.0312§11.25§17.8§0.042§1§0§2§4§17§Fendt Vario 942§"
    "Lemken Juwel 8§WHEAT§12850.5§28000\n";

void apply_all(ffb::State& state, ffb::TelemetryStream& stream, ffb::HeaderFields& header,
               std::string_view bytes) {
    for (const std::string& message : stream.receive(bytes))
        header = ffb::apply_telemetry_message(state, message, std::move(header));
}

void BM_BodyPerRead(benchmark::State& run) {
    ffb::State state;
    ffb::TelemetryStream stream;
    ffb::HeaderFields header;
    apply_all(state, stream, header, HEADER);
    for (auto _ : run)
        apply_all(state, stream, header, BODY);
    run.SetItemsProcessed(run.iterations());
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(BODY.size()));
}
BENCHMARK(BM_BodyPerRead);

void BM_FullReads(benchmark::State& run) {
    ffb::State state;
    ffb::TelemetryStream stream;
    ffb::HeaderFields header;
    apply_all(state, stream, header, HEADER);
    std::string block;
    while (block.size() + BODY.size() <= 65536)
        block += BODY;
    const std::int64_t bodies = static_cast<std::int64_t>(block.size() / BODY.size());
    for (auto _ : run)
        apply_all(state, stream, header, block);
    run.SetItemsProcessed(run.iterations() * bodies);
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_FullReads);

// A sender that never writes a marker: the cost of each read while the buffer fills to its bound.
void BM_NoMarkerFlood(benchmark::State& run) {
    ffb::TelemetryStream stream;
    const std::string block(65536, 'x');
    for (auto _ : run)
        benchmark::DoNotOptimize(stream.receive(block));
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_NoMarkerFlood);

}  // namespace

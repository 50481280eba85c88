// How much telemetry the worker digests: one exporter body with all 18 fields, decoded, cut and
// applied, in reads of the size the exporter writes (one message) and of a full 64 KiB read.
// Beside it, the stream's own UTF-8 decoding against the same decoding scanned by utfcpp, on
// the same reads in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include <utf8.h>

#include "telemetry/telemetry_message.hpp"
#include "telemetry/telemetry_stream.hpp"
#include "text/plain_text.hpp"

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

// decode_utf8_dropping_invalid with utfcpp finding each valid stretch; what to drop at a broken
// sequence, or keep for the next read, is the stream's own rule, which utfcpp has no word for.
std::size_t decode_with_utfcpp(std::string_view bytes, std::string& text) {
    for (;;) {
        const std::size_t invalid = utf8::find_invalid(bytes);
        text.append(bytes.substr(0, invalid));
        if (invalid == std::string_view::npos)
            return 0;
        const ffb::Utf8Sequence sequence = ffb::utf8_sequence_at(bytes, invalid);
        if (sequence.length != 0 && invalid + sequence.valid == bytes.size())
            return sequence.valid;
        bytes.remove_prefix(invalid + sequence.valid);
    }
}

// 64 KiB of bodies; `accented` names the vehicle and its cargo in Portuguese, with two- and
// three-byte characters besides the separators.
std::string decoding_block(bool accented) {
    const std::string body = accented ? "BODY\xc2\xa7"
                                        "23.418\xc2\xa7"
                                        "1712.5\xc2\xb6"
                                        "1800\xc2\xa7"
                                        "1\xc2\xa7"
                                        "Trator S\xc3\xa3o Jo\xc3\xa3o \xe2\x80\x94 Valtra\xc2\xa7"
                                        "Semeadora \xe2\x84\x96"
                                        "2\xc2\xa7"
                                        "ALGOD\xc3\x83O\xc2\xa7"
                                        "12850.5\n"
                                      : BODY;
    std::string block;
    while (block.size() + body.size() <= 65536)
        block += body;
    return block;
}

using Decoding = std::size_t (*)(std::string_view, std::string&);

void BM_DecodeUtf8(benchmark::State& run, Decoding decode, bool accented) {
    const std::string block = decoding_block(accented);
    std::string ours;
    std::string theirs;
    ffb::decode_utf8_dropping_invalid(block, ours);
    decode_with_utfcpp(block, theirs);
    if (ours != theirs || ours != block) {
        run.SkipWithError("the two decodings differ");
        return;
    }
    std::string text;
    text.reserve(block.size());
    for (auto _ : run) {
        text.clear();
        benchmark::DoNotOptimize(decode(block, text));
        benchmark::DoNotOptimize(text.data());
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK_CAPTURE(BM_DecodeUtf8, ours_bodies, ffb::decode_utf8_dropping_invalid, false);
BENCHMARK_CAPTURE(BM_DecodeUtf8, utfcpp_bodies, decode_with_utfcpp, false);
BENCHMARK_CAPTURE(BM_DecodeUtf8, ours_accented, ffb::decode_utf8_dropping_invalid, true);
BENCHMARK_CAPTURE(BM_DecodeUtf8, utfcpp_accented, decode_with_utfcpp, true);

}  // namespace

// The user-space share of one GET /state as the dashboard's server spends it: the request read
// from its bytes, then the reply made. Beside them, the bare cost of the allocation and copy
// that any reply of that size needs, as their floor in the same run.
#include <benchmark/benchmark.h>

#include <boost/asio/buffer.hpp>
#include <string>

#include "actions/player_actions.hpp"
#include "dashboard/dashboard_handler.hpp"
#include "dashboard/request_reading.hpp"
#include "tests/support/fake_clock.hpp"

namespace {

// As bench/http_load.c sends it.
const std::string REQUEST =
    "GET /state HTTP/1.1\r\nHost: 127.0.0.1:8787\r\nConnection: close\r\n\r\n";

struct Program {
    ffb::testing::FakeClock clock;
    ffb::State state;
    ffb::SettingsStore settings;
    ffb::Monitor monitor{clock, ffb::Monitor::Keeping::nothing};
    ffb::ProgramStatus status;
    ffb::WheelTasks tasks;
    ffb::PlayerActions actions{state, status, tasks, settings, monitor, {}};
    ffb::DashboardHandler handler{{.actions = &actions, .read_page = {}}, 8787};
};

void BM_ReadRequest(benchmark::State& run) {
    Program program;
    for (auto _ : run) {
        ffb::RequestReading reading;
        boost::beast::error_code error;
        reading.head_parser().put(boost::asio::buffer(REQUEST), error);
        benchmark::DoNotOptimize(reading.head_read(program.handler));
        benchmark::DoNotOptimize(reading.request());
    }
}
BENCHMARK(BM_ReadRequest);

void BM_StateReply(benchmark::State& run) {
    Program program;
    ffb::Request request;
    request.method = "GET";
    request.target = "/state";
    request.host = "127.0.0.1:8787";
    for (auto _ : run)
        benchmark::DoNotOptimize(program.handler.handle(request));
}
BENCHMARK(BM_StateReply);

void BM_CopyOfAReplyBody(benchmark::State& run) {
    Program program;
    ffb::Request request;
    request.method = "GET";
    request.target = "/state";
    request.host = "127.0.0.1:8787";
    const std::string body = program.handler.handle(request).body;
    for (auto _ : run) {
        std::string copy(body);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyOfAReplyBody);

}  // namespace

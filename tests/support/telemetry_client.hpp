#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tools/telemetry_send.hpp"

namespace ffb::testing {

// Waits for something the telemetry worker does on its own thread; the deadline only stops a
// broken run.
inline bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Connects as the exporter does, once the worker serves the endpoint.
inline std::unique_ptr<ByteSink> connect_when_served() {
    std::unique_ptr<ByteSink> client;
    std::string error;
    eventually([&] { return (client = connect_to_program(error)) != nullptr; });
    return client;
}

}  // namespace ffb::testing

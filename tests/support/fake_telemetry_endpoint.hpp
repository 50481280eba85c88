#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "telemetry/telemetry_endpoint.hpp"

namespace ffb::testing {

// An endpoint that plays one scripted connection attempt and records the calls made to it.
// Each entry of `reads` is what one read yields; when they run out, the client has closed.
class FakeTelemetryEndpoint final : public TelemetryEndpoint {
  public:
    bool create() override {
        calls.push_back("create");
        return creates;
    }
    bool wait_for_client() override {
        calls.push_back("wait");
        return client_connects;
    }
    std::optional<std::size_t> read(char* into, std::size_t capacity) override {
        calls.push_back("read");
        capacities.push_back(capacity);
        if (before_read)
            before_read();
        if (reads.empty())
            return std::nullopt;
        std::string bytes = std::move(reads.front());
        reads.pop_front();
        const std::size_t count = std::min(bytes.size(), capacity);
        std::memcpy(into, bytes.data(), count);
        return count;
    }
    void close() override { calls.push_back("close"); }

    bool creates = true;
    bool client_connects = true;
    std::deque<std::string> reads;
    std::function<void()> before_read;  // looks at the state while the worker is connected
    std::vector<std::string> calls;
    std::vector<std::size_t> capacities;
};

}  // namespace ffb::testing

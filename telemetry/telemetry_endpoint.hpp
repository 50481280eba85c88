#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace ffb {

// Where the game's exporter writes the telemetry stream: the named pipe on Windows, a Unix
// stream socket in the runtime folder on Linux. One client at a time; the endpoint is created
// anew for each connection attempt. Every call is made from the telemetry worker.
class TelemetryEndpoint {
  public:
    virtual ~TelemetryEndpoint() = default;

    // Creates the endpoint for one attempt. False when it cannot be created.
    virtual bool create() = 0;
    // Blocks until a client connects. False when waiting fails.
    virtual bool wait_for_client() = 0;
    // Blocks until bytes arrive and stores at most `capacity` of them. The count read, which
    // may be zero; nothing when the client has closed its end or the read failed.
    virtual std::optional<std::size_t> read(char* into, std::size_t capacity) = 0;
    // Releases what this attempt created, if anything; failures are ignored.
    virtual void close() = 0;
};

// The endpoint of this platform.
std::unique_ptr<TelemetryEndpoint> make_telemetry_endpoint();

// The name a client connects to: the pipe's name, or the socket's path. Empty when there is
// no place for it.
std::string telemetry_endpoint_name();

}  // namespace ffb

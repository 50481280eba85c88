#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "state/state.hpp"
#include "telemetry/telemetry_message.hpp"
#include "telemetry/telemetry_stream.hpp"

namespace ffb {

// What one read brought.
struct IntakeRead {
    std::uint64_t bodies = 0;  // bodies completed
    std::uint64_t values = 0;  // body values walked, stored or not
    bool dropped = false;      // a message passed TELEMETRY_BUFFER_LIMIT and was dropped
};

// What one connection has sent, applied to the live record as it arrives. A value ends at the
// § after it, so nothing that arrives later can change it: each one is stored at the end of the
// read that brought its §, and the values of one read are stored together, before the force
// worker's next tick can see that read. A body's last value and a header's names are ended only
// by the next marker, and wait for it.
class TelemetryIntake {
  public:
    IntakeRead receive(State& state, std::string_view bytes);

    // Bytes that bring a new intake to where this one stands: the header names in force and
    // what has arrived of the message not yet ended.
    std::string resume_text() const;

    // The body being received, or the next one, is a new start as a connection's first body
    // is: the game resumes after a stall, and what changed meanwhile is no driving event.
    void begin_again() { first_body_done_ = false; }

  private:
    // Stores what `progress_` has not walked of the body `text` and counts it; the first body of
    // the connection as a new start.
    void apply_body(State& state, std::string_view text, bool complete, IntakeRead& read);

    TelemetryStream stream_;
    HeaderFields header_fields_;
    BodyProgress progress_;  // of the body still arriving in the stream's buffer
    bool first_body_done_ = false;
};

}  // namespace ffb

#include "telemetry/telemetry_intake.hpp"

#include <optional>
#include <string>

namespace ffb {

void TelemetryIntake::apply_body(State& state, std::string_view text, bool complete,
                                 IntakeRead& read) {
    // The first body brings a vehicle already running, in gear, with its implements: a new
    // start, not a change of the one before. Each read's share of it is written as one group.
    std::optional<NewConnectionValues> first_body;
    if (!first_body_done_)
        first_body.emplace(state.connection_epoch);
    const BodyProgress before = progress_;
    progress_ = apply_body_values(state, text, *header_fields_, progress_, complete);
    read.values += progress_.items - before.items;
    if (complete) {
        first_body_done_ = true;
        progress_ = {};
        ++read.bodies;
    }
}

std::string TelemetryIntake::resume_text() const {
    std::string text;
    if (header_fields_) {
        text = HEADER_MARKER;
        for (std::size_t i = 0; i < header_fields_->size(); ++i) {
            if (i != 0)
                text += "\xC2\xA7";
            text += (*header_fields_)[i];
        }
    }
    return text + stream_.buffer() + stream_.incomplete();
}

IntakeRead TelemetryIntake::receive(State& state, std::string_view bytes) {
    IntakeRead read;
    const std::size_t dropped = stream_.dropped();
    for (const std::string& message : stream_.receive(bytes)) {
        // The first message cut may be the body that earlier reads began to store.
        if (message.starts_with(BODY_MARKER) && header_fields_)
            apply_body(state, message, true, read);
        else
            header_fields_ = apply_telemetry_message(state, message, std::move(header_fields_));
        progress_ = {};
    }
    read.dropped = stream_.dropped() != dropped;
    if (read.dropped)
        progress_ = {};
    else if (stream_.buffer().starts_with(BODY_MARKER) && header_fields_)
        apply_body(state, stream_.buffer(), false, read);
    return read;
}

}  // namespace ffb

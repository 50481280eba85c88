// Arbitrary bytes from the telemetry connection, cut into reads of a size taken from the
// input's last byte, through the cutter and into the shared record; and through the intake,
// which stores each value as its § arrives and must end where whole messages end.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.hpp"
#include "telemetry/telemetry_intake.hpp"
#include "telemetry/telemetry_message.hpp"
#include "telemetry/telemetry_stream.hpp"

namespace {

bool starts_with_marker(std::string_view text) {
    return text.starts_with(ffb::HEADER_MARKER) || text.starts_with(ffb::BODY_MARKER);
}

bool holds_marker_after_start(std::string_view text) {
    return text.find(ffb::HEADER_MARKER, 1) != std::string_view::npos ||
           text.find(ffb::BODY_MARKER, 1) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t read_size = std::size_t{data[size - 1]} * 16 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size - 1);

    ffb::State state;
    ffb::State intake_state;
    ffb::TelemetryIntake intake;
    ffb::TelemetryStream stream;
    ffb::HeaderFields header_fields;
    std::string cut;  // every message handed out, in order
    bool first = true;
    for (std::size_t at = 0; at < bytes.size(); at += read_size) {
        const std::string_view read = bytes.substr(at, read_size);
        intake.receive(intake_state, read);
        // Valid UTF-8 decodes to itself.
        std::string text;
        ffb::decode_utf8_dropping_invalid(read, text);
        std::string again;
        FUZZ_CHECK(ffb::decode_utf8_dropping_invalid(text, again) == 0 && again == text);
        for (const std::string& message : stream.receive(read)) {
            FUZZ_CHECK(!message.empty());
            // Only text before the first marker may start without one.
            FUZZ_CHECK(first || starts_with_marker(message));
            FUZZ_CHECK(!holds_marker_after_start(message));
            first = false;
            cut += message;
            header_fields = ffb::apply_telemetry_message(state, message, std::move(header_fields));
        }
    }
    // Nothing is lost or duplicated, and where the reads fall changes nothing: what was cut and
    // what still waits is the whole input decoded at once (unless the wait outgrew its limit
    // and was dropped).
    std::string decoded;
    ffb::decode_utf8_dropping_invalid(bytes, decoded);
    if (decoded.size() <= ffb::TELEMETRY_BUFFER_LIMIT)
        FUZZ_CHECK(cut + stream.buffer() == decoded);
    FUZZ_CHECK(!holds_marker_after_start(stream.buffer()));

    // A marker ends the message still arriving: the intake's record is then the one of whole
    // messages, key by key (unless a message was dropped, whose first values the intake kept).
    constexpr std::string_view END = "HEADER\xC2\xA7";
    const std::size_t dropped = stream.dropped();
    for (const std::string& message : stream.receive(END))
        header_fields = ffb::apply_telemetry_message(state, message, std::move(header_fields));
    intake.receive(intake_state, END);
    if (dropped == 0 && stream.dropped() == 0) {
        for (const ffb::TelemetrySetter& setter : ffb::TELEMETRY_SETTERS) {
            std::visit(
                [&](auto member) {
                    FUZZ_CHECK((state.*member).load() == (intake_state.*member).load());
                },
                setter.key->cell);
        }
    }

    // The conversions let no infinity or not-a-number into the record.
    for (const double value :
         {state.speed.load(), state.rpm.load(), state.rpm_max.load(), state.pitch.load(),
          state.wheel_slip.load(), state.mass.load(), state.total_mass.load(),
          state.cargo_fill_level.load(), state.cargo_fill_capacity.load()}) {
        FUZZ_CHECK(std::isfinite(value));
    }
    FUZZ_CHECK(state.rpm_max.load() > 0.0);
    return 0;
}

/*
 * Turns the text of telemetry messages into typed values in the live record. A header gives the
 * names; a body is then walked by position against them, each name looked up in the setter table
 * and its value converted by the type of the cell it goes to. No state is kept here: the names and
 * the progress through a body are handed in and returned, so a caller can bring the same body
 * again as it grows.
 */
#include "telemetry/telemetry_message.hpp"

#include <algorithm>

#include "telemetry/telemetry_stream.hpp"
#include "telemetry/value_conversions.hpp"

namespace ffb {

namespace {

// The cell's type picks the overload, so all four share one parameter list even where the kind
// goes unused.
void store(Shared<double>& cell, LiveKind kind, std::string_view value) {
    const std::optional<double> real = real_from_text(value);
    // A maximum of zero or below would divide the RPM vibration by nothing.
    if (real && (kind != LiveKind::positive_real || *real > 0.0))
        cell.store(*real);
}

void store(Shared<std::int64_t>& cell, LiveKind, std::string_view value) {
    if (const std::optional<std::int64_t> integer = integer_from_text(value))
        cell.store(*integer);
}

// Nothing is refused here, unlike for numbers: whatever the text, the cell is written.
void store(Shared<bool>& cell, LiveKind, std::string_view value) {
    cell.store(boolean_from_text(value));
}

void store(Shared<std::string>& cell, LiveKind, std::string_view value) {
    cell.store(std::string(text_from_value(value)));
}

// Splits at every §, empty parts included.
class FieldSplitter {
  public:
    explicit FieldSplitter(std::string_view text) : rest_(text) {}
    bool done() const { return done_; }
    // "a§§b" gives "a", "" and "b". done() turns true as the last part is handed out, so it is
    // asked before each call.
    std::string_view next() {
        const std::size_t at = rest_.find(FIELD_SEPARATOR);
        if (at == std::string_view::npos) {
            done_ = true;
            return rest_;
        }
        const std::string_view part = rest_.substr(0, at);
        rest_.remove_prefix(at + FIELD_SEPARATOR.size());
        return part;
    }

  private:
    std::string_view rest_;
    bool done_ = false;
};

}  // namespace

void TelemetrySetter::set(State& state, std::string_view value) const {
    with_live_cell(state, *key, [&](auto& cell) { store(cell, key->kind, value); });
}

const TelemetrySetter* find_telemetry_setter(std::string_view field) {
    const auto found = std::find_if(TELEMETRY_SETTERS.begin(), TELEMETRY_SETTERS.end(),
                                    [field](const TelemetrySetter& s) { return s.field == field; });
    return found == TELEMETRY_SETTERS.end() ? nullptr : &*found;
}

// With two names and "12§3" after the marker, an incomplete body stores 12 and moves the offset 4
// bytes (§ takes two) to the 3, which waits. Once complete, 3 is stored too.
BodyProgress apply_body_values(State& state, std::string_view body,
                               const std::vector<std::string>& header_fields, BodyProgress progress,
                               bool complete) {
    if (progress.offset == 0)
        progress.offset = BODY_MARKER.size();
    // An offset equal to the size still counts: a complete body ending in § has an empty last
    // value. Values beyond the names are ignored.
    while (progress.items < header_fields.size() && progress.offset <= body.size()) {
        const std::string_view rest = body.substr(progress.offset);
        const std::size_t end = rest.find(FIELD_SEPARATOR);
        if (end == std::string_view::npos && !complete)
            break;
        const std::string_view value = rest.substr(0, end);
        if (const TelemetrySetter* setter = find_telemetry_setter(header_fields[progress.items]))
            setter->set(state, value.substr(0, value.find(SUB_VALUE_SEPARATOR)));
        // A name without a setter is counted too, or the later values would slip onto the wrong
        // names.
        ++progress.items;
        // Past the end once the last value is walked: nothing is left to walk.
        progress.offset = end == std::string_view::npos
                              ? body.size() + 1
                              : progress.offset + end + FIELD_SEPARATOR.size();
    }
    return progress;
}

HeaderFields apply_telemetry_message(State& state, std::string_view message,
                                     HeaderFields header_fields) {
    FieldSplitter parts(message);
    const std::string_view kind = parts.next();
    if (kind == "HEADER") {
        std::vector<std::string> names;
        while (!parts.done())
            names.emplace_back(parts.next());
        return names;
    }
    if (kind == "BODY" && header_fields)
        apply_body_values(state, message, *header_fields, {}, true);
    return header_fields;
}

}  // namespace ffb

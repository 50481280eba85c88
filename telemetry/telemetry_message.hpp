#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/state.hpp"

namespace ffb {

// The stream's separators in UTF-8: § between names or values, ¶ between sub-values.
inline constexpr std::string_view FIELD_SEPARATOR = "\xC2\xA7";
inline constexpr std::string_view SUB_VALUE_SEPARATOR = "\xC2\xB6";

// The names of the most recent header of the connection, in order; none before the first.
using HeaderFields = std::optional<std::vector<std::string>>;

// One entry of TELEMETRY_SETTERS: a field of the stream and the live key it writes.
struct TelemetrySetter {
    std::string_view field;
    const LiveKey* key = nullptr;

    // Converts one value text by the key's kind and stores it into the key; a text that does
    // not convert leaves the key as it was.
    void set(State& state, std::string_view value) const;
};

// Every live key that the stream carries, in the registry's order (state/state.hpp).
inline constexpr auto TELEMETRY_SETTERS = [] {
    constexpr auto in_stream = [](const LiveKey& key) { return key.in_stream(); };
    return select_entries<count_selected(LIVE_KEYS, in_stream)>(
        LIVE_KEYS, in_stream, [](const LiveKey& key) {
            return TelemetrySetter{key.field, &key};
        });
}();

// The setter of a field name, matched exactly; null for a name the program does not use.
const TelemetrySetter* find_telemetry_setter(std::string_view field);

// How far the values of one body have been stored: the items walked, and where the next one
// begins in the body's text.
struct BodyProgress {
    std::size_t items = 0;
    std::size_t offset = 0;
};

// Stores the values of a body (its text from the marker on) that `progress` has not walked yet,
// pairwise with the header names, one at a time in header order. A body still arriving
// (`complete` false) stores only the values already followed by a §: its last value may still
// grow. Returns the progress after it.
BodyProgress apply_body_values(State& state, std::string_view body,
                               const std::vector<std::string>& header_fields, BodyProgress progress,
                               bool complete);

// Applies one message cut from the stream and returns the header names in force after it:
// a header's names, or `header_fields` unchanged. A body writes its values into `state` one at
// a time in header order; a body before any header and any other text change nothing.
HeaderFields apply_telemetry_message(State& state, std::string_view message,
                                     HeaderFields header_fields);

}  // namespace ffb

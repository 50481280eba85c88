#pragma once

#include <array>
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

struct TelemetrySetter {
    std::string_view field;
    // Converts one value text and stores it into one key; a text that does not convert
    // leaves the key as it was.
    void (*set)(State& state, std::string_view value);
};

extern const std::array<TelemetrySetter, 18> TELEMETRY_SETTERS;

// The setter of a field name, matched exactly; null for a name the program does not use.
const TelemetrySetter* find_telemetry_setter(std::string_view field);

// Applies one message cut from the stream and returns the header names in force after it:
// a header's names, or `header_fields` unchanged. A body writes its values into `state` one at
// a time in header order; a body before any header and any other text change nothing.
HeaderFields apply_telemetry_message(State& state, std::string_view message,
                                     HeaderFields header_fields);

}  // namespace ffb

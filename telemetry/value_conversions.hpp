#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ffb {

// The conversions that turn one telemetry value text into a key's type. None depends on the
// process locale: the game writes a decimal point whatever the player's language.

// A decimal number: optional sign, digits with an optional point and fraction, optional
// exponent, ASCII white space around it ignored. Infinity, not-a-number and numbers too large
// for a double give no value: a non-finite speed, pitch or mass would poison every force term
// for as long as it is held. A number too small for a double is zero.
std::optional<double> real_from_text(std::string_view text);

// The real reading truncated toward zero; no value when that does not fit 64 bits.
std::optional<std::int64_t> integer_from_text(std::string_view text);

// True exactly for the text "1".
bool boolean_from_text(std::string_view text);

// Most characters (code points) of a telemetry text that are kept: a name a player reads is
// far shorter, and every /state reply carries the texts, escaped up to twelve bytes apiece.
inline constexpr std::size_t MAX_TELEMETRY_TEXT = 1024;

// The UTF-8 text cut after MAX_TELEMETRY_TEXT characters, never inside one.
std::string_view text_from_value(std::string_view text);

}  // namespace ffb

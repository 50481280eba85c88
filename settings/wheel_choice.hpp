#pragma once

#include <cstddef>
#include <optional>

#include "state/wheel_report.hpp"
#include "text/json.hpp"

namespace ffb {

// Longest name kept from a settings file or a request; SDL's names are far shorter.
inline constexpr std::size_t MAX_WHEEL_NAME = 256;

// The player's choice as config.json and POST /wheel carry it: an object with a text `name`
// and a `guid` of 32 hexadecimal digits. Anything else (a hand-edited or broken member) is no
// choice at all, which means the first wheel.
std::optional<WheelIdentity> wheel_choice_from_json(const Json& value);
Json wheel_identity_json(const WheelIdentity& identity);

}  // namespace ffb

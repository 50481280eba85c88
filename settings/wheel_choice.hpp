#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "state/wheel_report.hpp"
#include "text/json.hpp"

namespace ffb {

// Longest name kept from a settings file or a request; SDL's names are far shorter.
inline constexpr std::size_t MAX_WHEEL_NAME = 256;

// The player's choice as config.json and POST /wheel carry it: an object with a text `name`
// and a `guid` of 32 hexadecimal digits. Anything else (a hand-edited or broken member) is no
// choice at all, which means the first wheel.
// A GUID as the program keeps it: 32 hexadecimal digits, lowercased; nothing for anything else.
std::optional<std::string> wheel_guid(std::string_view text);

std::optional<WheelIdentity> wheel_choice_from_json(const Json& value);

// Which of the listed wheels the player's choice names: with no choice the first; with one, the
// first with its GUID, else the first with its name as the page shows it (a device's stray
// bytes as U+FFFD, since the page and config.json only ever hold that form); else none. The
// one rule for the wheel taken, the wheel a POST /wheel chooses and the one the page marks.
std::optional<std::size_t> find_listed_wheel(std::span<const WheelIdentity> wheels,
                                             const std::optional<WheelIdentity>& choice);
Json wheel_identity_json(const WheelIdentity& identity);

}  // namespace ffb

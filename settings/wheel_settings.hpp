#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "settings/setting_keys.hpp"
#include "settings/wheel_kinds.hpp"
#include "text/json.hpp"

namespace ffb {

// Highest button number kept; SDL numbers a joystick's buttons from 0, and wheels have some
// tens of them.
inline constexpr int MAX_WHEEL_BUTTON = 255;

// What belongs to one wheel rather than to a vehicle: its response, the button that flips the
// master switch and the rate of its updates.
struct WheelSettings {
    std::string name{};  // the wheel's name when last changed, for a player reading the file
    WheelResponse response;
    std::optional<int> ffb_button{};
    int tick_rate = TICK_RATE_START;
    // The kind the player said the wheel is, which the values started from; none until then.
    const WheelKind* kind = nullptr;

    // Nothing the player set: such a wheel is not written.
    bool at_start() const {
        return response == WheelResponse{} && !ffb_button && tick_rate == TICK_RATE_START && !kind;
    }
    // Takes the starting values of a kind, and keeps the kind.
    void start_from(const WheelKind& kind);
    bool operator==(const WheelSettings&) const = default;
};

// The wheels' settings by GUID (lowercase hexadecimal); a wheel not listed has the start values.
using WheelSettingsMap = std::map<std::string, WheelSettings, std::less<>>;

// The response of one wheel; the start values for a wheel not listed.
WheelResponse response_of(const WheelSettingsMap& wheels, std::string_view guid);
// The updates a second of one wheel; the start value for a wheel not listed.
int tick_rate_of(const WheelSettingsMap& wheels, std::string_view guid);

// A response value from JSON: an integer within its key's range, else nothing.
std::optional<int> wheel_response_value(const WheelResponseKey& key, const Json& value);
// A button number from JSON: an integer 0..MAX_WHEEL_BUTTON, else nothing.
std::optional<int> wheel_button_value(const Json& value);
// A tick rate from JSON: one of TICK_RATES as an integer, else nothing.
std::optional<int> tick_rate_value(const Json& value);

// {"name", "min_force", "max_force", "curve", "ffb_button" (null for none), "tick_rate"}, and
// "kind" while one is kept.
Json wheel_settings_json(const WheelSettings& settings);

// config.json's `wheel_settings`: every wheel not at the start values, by GUID.
Json wheel_settings_map_json(const WheelSettingsMap& wheels);

// The wheels of config.json's `wheel_settings`. A member that is not an object gives none; an
// entry whose key is not a GUID or whose value is not an object is dropped; within an entry a
// response value beyond its range is clamped to it, a missing or mistyped one and a button out
// of range take their start values, a kind that is none of WHEEL_KINDS is none, and a name that is
// not a text of at most MAX_WHEEL_NAME bytes is empty.
WheelSettingsMap wheel_settings_map_from_json(const Json& member);

}  // namespace ffb

/*
 * Turns the per-wheel settings into JSON and back, and answers lookups by GUID. Values from the
 * file are read leniently: a bad member falls back on its own without losing the rest of its
 * entry, while wheel_response_value refuses what the file reader would clamp. Both paths take
 * their integers from whole_number. Wheels still at the start values are skipped on writing and on
 * reading, and the lookups give those same values for an absent GUID, so absence and start values
 * mean the same.
 */
#include "settings/wheel_settings.hpp"

#include <algorithm>
#include <cstdint>

#include "settings/wheel_choice.hpp"

namespace ffb {

namespace {

// A whole JSON number; one beyond `max` (or beyond what an int64 holds) as max + 1.
std::optional<std::int64_t> whole_number(const Json& value, int max) {
    // Compared while still unsigned, since a huge value cast first could turn negative. With max
    // 100, 250 comes back as 101: whole_in refuses it and whole_clamped makes it 100.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() > static_cast<std::uint64_t>(max)
                   ? std::int64_t{max} + 1
                   : static_cast<std::int64_t>(value.get<std::uint64_t>());
    // Reached by negative integers, which pass unchanged for the callers to check against min. A
    // number written with a fraction, even 8.0, gives nothing.
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

std::optional<int> whole_in(const Json& value, int min, int max) {
    const std::optional<std::int64_t> number = whole_number(value, max);
    if (!number || *number < min || *number > max)
        return std::nullopt;
    return static_cast<int>(*number);
}

// A hand-edited file's response value: out of range it is clamped, as a percentage is, so a
// player's 35 for a bound of 30 becomes 30 rather than nothing.
std::optional<int> whole_clamped(const Json& value, int min, int max) {
    const std::optional<std::int64_t> number = whole_number(value, max);
    if (!number)
        return std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(*number, min, max));
}

WheelSettings wheel_settings_from_json(const Json& value) {
    WheelSettings settings;
    if (const auto name = value.find("name");
        name != value.end() && name->is_string() &&
        name->get_ref<const std::string&>().size() <= MAX_WHEEL_NAME) {
        settings.name = name->get<std::string>();
    }
    for (const WheelResponseKey& key : WHEEL_RESPONSE_KEYS) {
        // A mistyped member, such as a text, takes key.start; an out-of-range number is clamped
        // instead.
        if (const auto member = value.find(key.name); member != value.end())
            settings.response.*key.member =
                whole_clamped(*member, key.min, key.max).value_or(key.start);
    }
    if (const auto button = value.find("ffb_button"); button != value.end())
        settings.ffb_button = wheel_button_value(*button);
    if (const auto rate = value.find("tick_rate"); rate != value.end())
        settings.tick_rate = tick_rate_value(*rate).value_or(TICK_RATE_START);
    if (const auto kind = value.find("kind"); kind != value.end() && kind->is_string())
        settings.kind = find_wheel_kind(kind->get_ref<const std::string&>());
    return settings;
}

}  // namespace

// Leaves the name and the button as they were. Only the address of the kind is kept, so it must
// outlive these settings, as the entries of WHEEL_KINDS do.
void WheelSettings::start_from(const WheelKind& chosen) {
    response = chosen.response;
    tick_rate = chosen.tick_rate;
    kind = &chosen;
}

WheelResponse response_of(const WheelSettingsMap& wheels, std::string_view guid) {
    const auto found = wheels.find(guid);
    return found == wheels.end() ? WheelResponse{} : found->second.response;
}

int tick_rate_of(const WheelSettingsMap& wheels, std::string_view guid) {
    const auto found = wheels.find(guid);
    return found == wheels.end() ? TICK_RATE_START : found->second.tick_rate;
}

std::optional<int> wheel_response_value(const WheelResponseKey& key, const Json& value) {
    return whole_in(value, key.min, key.max);
}

std::optional<int> wheel_button_value(const Json& value) {
    return whole_in(value, 0, MAX_WHEEL_BUTTON);
}

std::optional<int> tick_rate_value(const Json& value) {
    // The first and last rates serve as bounds, so TICK_RATES has to stay in ascending order; the
    // search then refuses numbers between two listed rates.
    const std::optional<int> rate = whole_in(value, TICK_RATES.front(), TICK_RATES.back());
    if (rate && std::find(TICK_RATES.begin(), TICK_RATES.end(), *rate) != TICK_RATES.end())
        return rate;
    return std::nullopt;
}

Json wheel_settings_json(const WheelSettings& settings) {
    Json object = Json::object();
    object["name"] = settings.name;
    for (const WheelResponseKey& key : WHEEL_RESPONSE_KEYS)
        object[std::string(key.name)] = settings.response.*key.member;
    // Null reads back as no button, because it is not a number.
    object["ffb_button"] = settings.ffb_button ? Json(*settings.ffb_button) : Json(nullptr);
    object["tick_rate"] = settings.tick_rate;
    if (settings.kind)
        object["kind"] = std::string(settings.kind->key);
    return object;
}

Json wheel_settings_map_json(const WheelSettingsMap& wheels) {
    Json object = Json::object();
    for (const auto& [guid, settings] : wheels) {
        // at_start ignores the name, so a wheel with nothing but a name is not written.
        if (!settings.at_start())
            object[guid] = wheel_settings_json(settings);
    }
    return object;
}

WheelSettingsMap wheel_settings_map_from_json(const Json& member) {
    WheelSettingsMap wheels;
    if (!member.is_object())
        return wheels;
    for (const auto& [key, value] : member.items()) {
        const std::optional<std::string> guid = wheel_guid(key);
        if (!guid || !value.is_object())
            continue;
        WheelSettings settings = wheel_settings_from_json(value);
        // Keys that differ only in letter case become one GUID, and the entry visited last wins.
        if (!settings.at_start())
            wheels[*guid] = std::move(settings);
    }
    return wheels;
}

}  // namespace ffb

/*
 * Turns a stored wheel choice into a checked identity and back, and finds that choice among the
 * listed wheels. Reading refuses the whole choice if either member is bad, and brings the GUID to
 * lowercase, since the search compares GUIDs exactly.
 */
#include "settings/wheel_choice.hpp"

#include <algorithm>
#include <cctype>

#include "text/plain_text.hpp"

namespace ffb {

std::optional<std::string> wheel_guid(std::string_view text) {
    // The unsigned char parameter matters: isxdigit is undefined for negative values, which plain
    // char can give for non-ASCII bytes.
    if (text.size() != 32 || !std::all_of(text.begin(), text.end(),
                                          [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        return std::nullopt;
    }
    // SDL writes GUIDs in lowercase; a hand-typed uppercase one still names the same wheel.
    std::string guid(text);
    std::transform(guid.begin(), guid.end(), guid.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return guid;
}

std::optional<WheelIdentity> wheel_choice_from_json(const Json& value) {
    if (!value.is_object())
        return std::nullopt;
    const auto name = value.find("name");
    const auto guid = value.find("guid");
    if (name == value.end() || guid == value.end() || !name->is_string() || !guid->is_string())
        return std::nullopt;
    const auto& name_text = name->get_ref<const std::string&>();
    std::optional<std::string> guid_text = wheel_guid(guid->get_ref<const std::string&>());
    // The name's length is counted in bytes, not characters.
    if (name_text.empty() || name_text.size() > MAX_WHEEL_NAME || !guid_text)
        return std::nullopt;
    return WheelIdentity{name_text, *std::move(guid_text)};
}

std::optional<std::size_t> find_listed_wheel(std::span<const WheelIdentity> wheels,
                                             const std::optional<WheelIdentity>& choice) {
    // Without a choice the first wheel is taken; a choice that matches nothing gives none, not the
    // first.
    if (!choice)
        return wheels.empty() ? std::nullopt : std::optional<std::size_t>(0);
    const auto at = [&wheels](auto same) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            if (same(wheels[i]))
                return i;
        }
        return std::nullopt;
    };
    // The whole list is searched by GUID before any name is tried, so a GUID match at index 2
    // beats a name match at index 0.
    if (const auto by_guid = at([&](const WheelIdentity& w) { return w.guid == choice->guid; }))
        return by_guid;
    const std::string shown = shown_as_utf8(choice->name);
    // Both names pass through the same conversion before comparing; among equal names the lowest
    // index wins.
    return at([&](const WheelIdentity& w) { return shown_as_utf8(w.name) == shown; });
}

Json wheel_identity_json(const WheelIdentity& identity) {
    Json object = Json::object();
    object["name"] = identity.name;
    object["guid"] = identity.guid;
    return object;
}

}  // namespace ffb

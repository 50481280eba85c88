#include "settings/wheel_choice.hpp"

#include <algorithm>
#include <cctype>

namespace ffb {

std::optional<WheelIdentity> wheel_choice_from_json(const Json& value) {
    if (!value.is_object())
        return std::nullopt;
    const auto name = value.find("name");
    const auto guid = value.find("guid");
    if (name == value.end() || guid == value.end() || !name->is_string() || !guid->is_string())
        return std::nullopt;
    const auto& name_text = name->get_ref<const std::string&>();
    std::string guid_text = guid->get_ref<const std::string&>();
    if (name_text.empty() || name_text.size() > MAX_WHEEL_NAME || guid_text.size() != 32 ||
        !std::all_of(guid_text.begin(), guid_text.end(),
                     [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        return std::nullopt;
    }
    // SDL writes GUIDs in lowercase; a hand-typed uppercase one still names the same wheel.
    std::transform(guid_text.begin(), guid_text.end(), guid_text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return WheelIdentity{name_text, std::move(guid_text)};
}

Json wheel_identity_json(const WheelIdentity& identity) {
    Json object = Json::object();
    object["name"] = identity.name;
    object["guid"] = identity.guid;
    return object;
}

}  // namespace ffb

#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace ffb {

// JSON values as the settings file and the dashboard hold them: members keep their order, and
// an integer stays apart from a real.
using Json = nlohmann::ordered_json;

// The member `name` of `object`; nothing when it has none or is no object at all, as a body or a
// hand-edited file may be. The caller checks the member's type, since what it may be differs.
inline const Json* member_of(const Json& object, std::string_view name) {
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace ffb

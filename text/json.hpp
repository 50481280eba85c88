#pragma once

#include <nlohmann/json.hpp>

namespace ffb {

// JSON values as the settings file and the dashboard hold them: members keep their order, and
// an integer stays apart from a real.
using Json = nlohmann::ordered_json;

}  // namespace ffb

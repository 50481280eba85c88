#pragma once

#include <optional>

#include "settings/setting_keys.hpp"
#include "text/json.hpp"

namespace ffb {

// The one conversion for a percentage that enters from outside (settings file, dashboard):
// an integer stays, a finite real is truncated toward zero, true is 1 and false 0, a text
// holding a whole decimal number (optional sign, white space around) is that number; the
// result is clamped to 0..100. Anything else gives no value.
std::optional<int> percentage_from_json(const Json& value);

// The same conversion for a slider, clamped to the slider's own range.
std::optional<int> setting_from_json(const SliderKey& key, const Json& value);

}  // namespace ffb

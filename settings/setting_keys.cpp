/*
 * Finds a registry row by exact, case-sensitive name, scanning the constant key tables in order.
 */
#include "settings/setting_keys.hpp"

#include <algorithm>

namespace ffb {

const SwitchKey* find_switch(std::string_view name) {
    const auto found = std::find_if(EFFECT_SWITCH_KEYS.begin(), EFFECT_SWITCH_KEYS.end(),
                                    [name](const SwitchKey& key) { return key.name == name; });
    // Points into a constexpr table, so it stays valid for the whole run; null means no such key.
    return found == EFFECT_SWITCH_KEYS.end() ? nullptr : &*found;
}

const SliderKey* find_slider(std::string_view name) {
    const auto found = std::find_if(SLIDER_KEYS.begin(), SLIDER_KEYS.end(),
                                    [name](const SliderKey& key) { return key.name == name; });
    return found == SLIDER_KEYS.end() ? nullptr : &*found;
}

}  // namespace ffb

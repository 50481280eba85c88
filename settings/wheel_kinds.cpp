/*
 * Looks a key up by exact, case-sensitive match and returns a pointer into the static WHEEL_KINDS
 * table.
 */
#include "settings/wheel_kinds.hpp"

#include <algorithm>

namespace ffb {

const WheelKind* find_wheel_kind(std::string_view key) {
    const auto found = std::find_if(WHEEL_KINDS.begin(), WHEEL_KINDS.end(),
                                    [key](const WheelKind& kind) { return kind.key == key; });
    return found == WHEEL_KINDS.end() ? nullptr : &*found;
}

}  // namespace ffb

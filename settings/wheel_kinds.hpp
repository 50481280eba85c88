#pragma once

#include <array>
#include <string_view>

#include "settings/setting_keys.hpp"

namespace ffb {

// "Tipo de volante": how the wheel's motor reaches the rim, and the response and rate a wheel of
// that kind starts from. The player tunes each value from there; the kind is kept beside them,
// so the page shows it again. The values were chosen on the test rims, against the minimum the
// measurement finds on each and how each settles when let go (README, "Tipo de volante").
struct WheelKind {
    std::string_view key;    // in config.json and the dashboard's JSON
    std::string_view label;  // the dashboard's caption
    WheelResponse response;
    int tick_rate;
};

// clang-format off
inline constexpr std::array<WheelKind, 3> WHEEL_KINDS{{
    // A gear-driven rim does not move below its gears' friction (about 8 % of full scale), and
    // the small forces above it come through the gears better lifted.
    {"engrenagem",   "Engrenagem",   {.min_force = 8, .max_force = 100, .curve = 70},  125},
    {"correia",      "Correia",      {.min_force = 3, .max_force = 100, .curve = 100}, 125},
    // Friction is negligible, and full scale on a strong direct drive is a blow: the limit
    // keeps its peak within twice what a belt-driven wheel gives at full scale.
    {"direct_drive", "Direct drive", {.min_force = 0, .max_force = 50,  .curve = 100}, 125},
}};
// clang-format on

// What the page tells about the choice of a kind.
inline constexpr SettingText WHEEL_KIND_TEXT{
    "kind", "Tipo de volante",
    "Poe a forca minima, a forca maxima, a curva e a taxa nos valores de partida do seu tipo de "
    "volante; depois ajuste cada uma como quiser."};

// The kind of that key; none for any other text.
const WheelKind* find_wheel_kind(std::string_view key);

}  // namespace ffb

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ffb {

inline constexpr std::string_view ICON_ON_COLOR = "#39ff6a";
inline constexpr std::string_view ICON_OFF_COLOR = "#888888";

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The tray picture: ICON_SIZE × ICON_SIZE pixels, rows from the top, each pixel R, G, B, A with
// straight (not premultiplied) alpha.
struct IconImage {
    static constexpr int ICON_SIZE = 64;

    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(ICON_SIZE * ICON_SIZE * 4, 0);

    Rgba pixel(int x, int y) const;
    void set_pixel(int x, int y, Rgba color);
    friend bool operator==(const IconImage&, const IconImage&) = default;
};

// Strict "#rrggbb" (either letter case); throws std::invalid_argument for anything else.
Rgba parse_color(std::string_view text);

// A steering wheel (rim, hub, three spokes) in `color` on a transparent ground, without
// anti-aliasing: every pixel is either fully transparent or fully `color`.
IconImage make_icon_image(std::string_view color);

// The picture that shows the master switch: the on colour while enabled, else the off colour.
IconImage icon_image_for(bool enabled);

}  // namespace ffb

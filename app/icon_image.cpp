/*
 * Draws the tray's steering wheel in memory, pixel by pixel. The colour text is parsed once into
 * an opaque ink and the spokes are laid out as three line segments; then each pixel whose centre
 * falls on the rim, the hub or a spoke gets the ink, and the others keep the zeroes that the image
 * starts with, which are transparent. The code shares only constants between calls.
 */
#include "app/icon_image.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace ffb {
namespace {

// Gives -1 for a character that is no hex digit; parse_color tests for it before it combines two
// digits.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct Point {
    double x, y;
};

constexpr Point CENTER{32.0, 32.0};
constexpr double RIM_OUTER_RADIUS = 28.0;
constexpr double RIM_WIDTH = 5.0;
constexpr double HUB_RADIUS = 6.0;
// The spokes start 2 outside the hub's radius, which leaves a ring of background, and end 1 inside
// the rim, whose inner edge is at 28 - 5 = 23, so no gap shows there.
constexpr double SPOKE_FROM_RADIUS = 8.0;
constexpr double SPOKE_TO_RADIUS = 24.0;
constexpr double SPOKE_WIDTH = 4.0;
// Rows count downwards, so 90 degrees points down, 210 to the upper left and 330 to the upper
// right.
constexpr double SPOKE_ANGLES_DEG[] = {90.0, 210.0, 330.0};

// Whether a point lies on the line of SPOKE_WIDTH from `from` to `to`, with flat ends.
bool on_spoke(Point p, Point from, Point to) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    // Divides by the length, so `from` and `to` must differ.
    const double ux = dx / length, uy = dy / length;
    const double px = p.x - from.x, py = p.y - from.y;
    const double along = px * ux + py * uy;
    // The cross product with a unit vector is the distance from the spoke's middle line. For the
    // spoke pointing down at x = 32, centres 30.5 to 33.5 are at most 1.5 away, so columns 30 to
    // 33 are inked.
    const double across = std::abs(px * uy - py * ux);
    return along >= 0.0 && along <= length && across < SPOKE_WIDTH / 2.0;
}

}  // namespace

Rgba IconImage::pixel(int x, int y) const {
    // No range check: x and y must be 0 to 63. Pixel (1, 2) starts at byte (2 * 64 + 1) * 4 = 516.
    const auto* p = &rgba[static_cast<std::size_t>((y * ICON_SIZE + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}

void IconImage::set_pixel(int x, int y, Rgba color) {
    auto* p = &rgba[static_cast<std::size_t>((y * ICON_SIZE + x) * 4)];
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
}

Rgba parse_color(std::string_view text) {
    if (text.size() != 7 || text[0] != '#')
        throw std::invalid_argument("colour is not #rrggbb: " + std::string(text));
    std::uint8_t channels[3];
    for (int i = 0; i < 3; ++i) {
        // The length check above keeps the highest index, 6, in range. In "#39ff6a" the first
        // pair, 3 and 9, gives 3 * 16 + 9 = 57.
        const int high = hex_digit(text[1 + 2 * i]);
        const int low = hex_digit(text[2 + 2 * i]);
        if (high < 0 || low < 0)
            throw std::invalid_argument("colour is not #rrggbb: " + std::string(text));
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return {channels[0], channels[1], channels[2], 255};
}

IconImage make_icon_image(std::string_view color) {
    const Rgba ink = parse_color(color);

    Point spokes[3][2];
    for (int i = 0; i < 3; ++i) {
        const double a = SPOKE_ANGLES_DEG[i] * std::numbers::pi / 180.0;
        spokes[i][0] = {CENTER.x + SPOKE_FROM_RADIUS * std::cos(a),
                        CENTER.y + SPOKE_FROM_RADIUS * std::sin(a)};
        spokes[i][1] = {CENTER.x + SPOKE_TO_RADIUS * std::cos(a),
                        CENTER.y + SPOKE_TO_RADIUS * std::sin(a)};
    }

    // Each pixel is judged at its centre, so the picture is symmetric about (32, 32), the
    // corner shared by the four middle pixels, and each shape is all-or-nothing per pixel.
    IconImage image;
    for (int y = 0; y < IconImage::ICON_SIZE; ++y) {
        for (int x = 0; x < IconImage::ICON_SIZE; ++x) {
            const Point p{x + 0.5, y + 0.5};
            const double r = std::hypot(p.x - CENTER.x, p.y - CENTER.y);
            const bool rim = r < RIM_OUTER_RADIUS && r >= RIM_OUTER_RADIUS - RIM_WIDTH;
            const bool hub = r < HUB_RADIUS;
            const bool spoke = std::any_of(std::begin(spokes), std::end(spokes),
                                           [&](auto& s) { return on_spoke(p, s[0], s[1]); });
            if (rim || hub || spoke)
                image.set_pixel(x, y, ink);
        }
    }
    return image;
}

IconImage icon_image_for(bool enabled) {
    return make_icon_image(enabled ? ICON_ON_COLOR : ICON_OFF_COLOR);
}

}  // namespace ffb

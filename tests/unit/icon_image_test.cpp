/*
 * Checks the tray icon drawing at three levels: parsing the colour text, painting the 64 × 64
 * picture, and picking the colour from the master switch. Expected colours come from the constants
 * below or from parse_color itself, so the picture tests lean on the parser test. The picture is
 * checked by exact pixels at chosen points and then by geometry over the whole grid, which does
 * not depend on the drawing's rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <tuple>

#include "app/icon_image.hpp"

namespace ffb {
namespace {

constexpr Rgba GREEN{57, 255, 106, 255};
constexpr Rgba GREY{136, 136, 136, 255};
constexpr Rgba CLEAR{0, 0, 0, 0};

TEST(ParseColor, ReadsStrictHashRrggbb) {
    EXPECT_EQ(parse_color("#39ff6a"), GREEN);
    EXPECT_EQ(parse_color("#888888"), GREY);
    EXPECT_EQ(parse_color("#39FF6A"), GREEN);
    // The signed and "0x" entries have the right length of seven characters; a general number
    // parser would accept a sign or a base prefix, so every character after the hash has to be
    // checked as a hex digit.
    for (const char* bad : {"", "#", "39ff6a", "#39ff6", "#39ff6a0", "#39ff6g", " #39ff6a",
                            "#39ff6a ", "#+9ff6a", "#-1ff6a", "#0x9ff6", "rgb(1,2,3)"}) {
        EXPECT_THROW(parse_color(bad), std::invalid_argument) << '"' << bad << '"';
    }
}

TEST(MakeIconImage, IsANewIdenticalPictureOnEveryCall) {
    IconImage first = make_icon_image("#39ff6a");
    const IconImage second = make_icon_image("#39ff6a");
    EXPECT_EQ(first, second);
    // Pixel (32, 32) lies in the hub, so clearing it really changes the picture. If calls shared
    // one buffer, the next picture made would show the hole and differ from the second.
    first.set_pixel(32, 32, CLEAR);
    EXPECT_EQ(make_icon_image("#39ff6a"), second);
    EXPECT_EQ(first.rgba.size(), 64u * 64u * 4u);
}

TEST(MakeIconImage, HoldsOnlyTheColourAndFullTransparency) {
    for (const char* color : {"#39ff6a", "#888888"}) {
        const IconImage image = make_icon_image(color);
        // Set equality works both ways: a blended edge pixel would add a third value, and a blank
        // or fully filled picture would lack one. Tuples supply the ordering that std::set needs.
        std::set<std::tuple<int, int, int, int>> values;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const Rgba p = image.pixel(x, y);
                values.insert({p.r, p.g, p.b, p.a});
            }
        const Rgba ink = parse_color(color);
        EXPECT_EQ(values, (std::set<std::tuple<int, int, int, int>>{{0, 0, 0, 0},
                                                                    {ink.r, ink.g, ink.b, ink.a}}))
            << color;
    }
}

TEST(MakeIconImage, DrawsRimHubAndThreeSpokes) {
    const IconImage image = make_icon_image("#39ff6a");
    struct Sample {
        const char* where;
        int x, y;
        Rgba expected;
    };
    // The centre is the corner point (32, 32), so distances run to pixel centres. At the top, (31,
    // 4) is about 27.5 away and inside the outer radius 28, while (31, 3) is about 28.5 away and
    // outside; (31, 8) at 23.5 and (31, 9) at 22.5 bracket the inner radius 23.
    const Sample samples[] = {
        {"corner top left", 0, 0, CLEAR},
        {"corner top right", 63, 0, CLEAR},
        {"corner bottom left", 0, 63, CLEAR},
        {"corner bottom right", 63, 63, CLEAR},
        {"rim outer edge, top", 31, 4, GREEN},
        {"rim inner edge, top", 31, 8, GREEN},
        {"just outside the rim, top", 31, 3, CLEAR},
        {"just inside the rim, top", 31, 9, CLEAR},
        {"rim, left", 6, 32, GREEN},
        {"rim, right", 57, 32, GREEN},
        {"rim, bottom", 32, 57, GREEN},
        {"hub centre", 32, 32, GREEN},
        {"hub edge", 26, 31, GREEN},
        {"between hub and rim above, where no spoke runs", 32, 16, CLEAR},
        {"90 degree spoke", 32, 48, GREEN},
        {"90 degree spoke, left edge", 30, 48, GREEN},
        {"beside the 90 degree spoke", 28, 48, CLEAR},
        {"210 degree spoke", 18, 24, GREEN},
        {"330 degree spoke", 45, 24, GREEN},
        {"gap between hub and spoke start", 32, 39, CLEAR},
    };
    for (const Sample& s : samples) {
        EXPECT_EQ(image.pixel(s.x, s.y), s.expected)
            << s.where << " (" << s.x << ", " << s.y << ")";
    }
}

// Independent of how the drawing rounds: every coloured pixel lies near the rim ring, the hub
// disc or one of the spoke lines, and each of those shapes is drawn.
TEST(MakeIconImage, ColoursNothingOutsideRimHubAndSpokes) {
    const IconImage image = make_icon_image("#888888");
    const double pi = std::acos(-1.0);
    // Projects the point onto the spoke's direction: the dot product gives the distance along it,
    // the cross product the distance to its side. y grows downwards, so 90 degrees points down.
    // The limits leave one pixel of slack: half of the 4 pixel width is 2, and 3 is allowed.
    auto near_spoke = [&](double px, double py, double degrees) {
        const double ux = std::cos(degrees * pi / 180.0), uy = std::sin(degrees * pi / 180.0);
        const double along = (px - 32) * ux + (py - 32) * uy;
        const double across = std::abs((px - 32) * uy - (py - 32) * ux);
        return along >= 7.0 && along <= 25.0 && across <= 3.0;
    };
    int coloured = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if (image.pixel(x, y).a == 0)
                continue;
            ++coloured;
            const double px = x + 0.5, py = y + 0.5;
            const double r = std::hypot(px - 32, py - 32);
            const bool allowed = (r >= 22.0 && r <= 29.0) || r <= 7.0 || near_spoke(px, py, 90) ||
                                 near_spoke(px, py, 210) || near_spoke(px, py, 330);
            EXPECT_TRUE(allowed) << "stray pixel at (" << x << ", " << y << ")";
        }
    // Ring of width 5 inside radius 28 (about 800), disc of radius 6 (about 113), three 16 × 4
    // lines (192): about 1100 pixels.
    EXPECT_GT(coloured, 1000);
    // The lower bound also notices a missing hub: about 1106 less 113 leaves 993.
    EXPECT_LT(coloured, 1200);
}

TEST(IconImageFor, FollowsTheMasterSwitch) {
    EXPECT_EQ(icon_image_for(true), make_icon_image("#39ff6a"));
    EXPECT_EQ(icon_image_for(false), make_icon_image("#888888"));
}

}  // namespace
}  // namespace ffb

/*
 * Checks the spring and damper formulas on their own, without a worker or a wheel. Forces are
 * fractions of full scale, and level_from_force turns them into the integer level.
 */
#include <gtest/gtest.h>

#include "ffb/force_model.hpp"
#include "settings/settings.hpp"
#include "state/state.hpp"

namespace ffb {
namespace {

constexpr double K_DEFAULT = 0.05475;
constexpr double MIN_FORCE_DEFAULT = 0.0725;
constexpr double K_VEL_DEFAULT = 0.0596;

TEST(BaseSpring, FollowsTheWorkedTableOnBothSides) {
    struct Case {
        int pos;
        std::int16_t level;
    };
    const PesoCoefficients peso = peso_from_pct(15);
    // The cases sit on the edges: 149 is the last position without force, and by 450 the whole
    // floor is in.
    for (const Case c : {Case{0, 0}, Case{149, 0}, Case{-149, 0}, Case{150, 8}, Case{-150, -8},
                         Case{300, 2432}, Case{450, 4857}, Case{-450, -4857}, Case{16384, 5730},
                         Case{32767, 6627}, Case{-32768, -6627}}) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(level_from_force(spring_force(c.pos, peso.K, peso.MIN_FORCE)), c.level);
    }
}

TEST(BaseSpring, FloorRampsInBeyondTheBand) {
    EXPECT_TRUE(in_center_band(-149));
    EXPECT_FALSE(in_center_band(-150));
    EXPECT_NEAR(spring_magnitude(150, K_DEFAULT, MIN_FORCE_DEFAULT), K_DEFAULT * 150 / 32768.0,
                1e-15);
    // At 300 the floor is half in: 0.07375 + 0.00050 = 0.07425, which times 32767 is just under
    // 2433 and truncates to the 2432 in the table above.
    EXPECT_NEAR(spring_magnitude(300, K_DEFAULT, MIN_FORCE_DEFAULT),
                0.5 * (0.075 + MIN_FORCE_DEFAULT) + K_DEFAULT * 300 / 32768.0, 1e-15);
    EXPECT_NEAR(spring_magnitude(-32768, K_DEFAULT, MIN_FORCE_DEFAULT),
                0.075 + MIN_FORCE_DEFAULT + K_DEFAULT, 1e-15);
}

TEST(Damper, OpposesTheMotionAndSaturatesAtVelNorm) {
    EXPECT_NEAR(damping_force(100, K_VEL_DEFAULT), -0.0596 * 100 / 1500, 1e-15);
    EXPECT_NEAR(damping_force(100, K_VEL_DEFAULT), -0.00397, 1e-5);
    EXPECT_NEAR(damping_force(-750, K_VEL_DEFAULT), 0.0298, 1e-15);
    // From 1500 on the ratio is capped at 1, so the result is exactly K_VEL in size; 65535 is the
    // longest step, from one end to the other.
    EXPECT_EQ(damping_force(1500, K_VEL_DEFAULT), -K_VEL_DEFAULT);
    EXPECT_EQ(damping_force(65535, K_VEL_DEFAULT), -K_VEL_DEFAULT);
    EXPECT_EQ(damping_force(-65535, K_VEL_DEFAULT), K_VEL_DEFAULT);
    EXPECT_EQ(damping_force(0, K_VEL_DEFAULT), 0.0);
}

}  // namespace
}  // namespace ffb

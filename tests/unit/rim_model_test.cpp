#include "tests/support/rim_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// A rim whose only torque is the motor's, so what it does is torque / J exactly.
constexpr RimKind BARE{"bare", 10.0, 0.0, 0.05, 0.0, 0.0, 900.0};

double degrees_per_second(const Rim& rim) {
    return rim.velocity * 180.0 / std::numbers::pi;
}

TEST(RimModel, AConstantTorqueAcceleratesAFreeRimAsTorqueOverInertia) {
    Rim rim;
    rim_init(&rim, &BARE, 0.0, 0.0);
    rim_set_gain(&rim, 60);
    rim_set_level(&rim, -16383.5, 0.0);  // half of full scale, pushed toward positive positions
    rim_advance(&rim, 0.2);
    const double acceleration = 0.5 * 0.6 * 10.0 / 0.05;  // 60 rad/s^2
    EXPECT_NEAR(rim.velocity, acceleration * 0.2, 1e-3);
    EXPECT_NEAR(rim.angle, acceleration * 0.2 * 0.2 / 2, 1e-3);
    EXPECT_GT(rim_axis(&rim), 0);
}

TEST(RimModel, StictionHoldsTheRimUntilTheMotorOvercomesTheFriction) {
    Rim rim;
    rim_init(&rim, &RIM_GEAR, 10.0, 0.0);
    rim_set_gain(&rim, 60);
    const double breakaway = rim_breakaway_percent(&rim) / 100.0 * 32767;
    EXPECT_NEAR(rim_breakaway_percent(&rim), 100.0 * 0.1 / (2.2 * 0.6), 1e-12);
    const int resting = rim_axis(&rim);
    rim_set_level(&rim, 0.97 * breakaway, 0.0);
    rim_advance(&rim, 2.0);
    EXPECT_EQ(rim_axis(&rim), resting);
    EXPECT_EQ(rim.velocity, 0.0);
    rim_set_level(&rim, 1.05 * breakaway, 2.0);
    rim_advance(&rim, 2.5);
    EXPECT_LT(rim_axis(&rim), resting);  // a positive level pushes toward negative positions
    // Let go of the motor, friction stops it and holds it: it never turns it back.
    rim_set_level(&rim, 0.0, 2.5);
    rim_advance(&rim, 3.0);
    const int stopped = rim_axis(&rim);
    EXPECT_EQ(rim.velocity, 0.0);
    rim_advance(&rim, 4.0);
    EXPECT_EQ(rim_axis(&rim), stopped);
}

TEST(RimModel, EndStopsHoldTheRimAtHalfTheRotation) {
    Rim rim;
    rim_init(&rim, &BARE, 400.0, 0.0);
    rim_set_gain(&rim, 100);
    rim_set_level(&rim, -32767, 0.0);
    rim_advance(&rim, 2.0);
    EXPECT_DOUBLE_EQ(rim_degrees(&rim), 450.0);
    EXPECT_EQ(rim.velocity, 0.0);
    EXPECT_EQ(rim_axis(&rim), 32767);
    rim_set_level(&rim, 32767, 2.0);
    rim_advance(&rim, 4.0);
    EXPECT_EQ(rim_axis(&rim), -32768);
}

TEST(RimModel, TheMotorFollowsAnUpdateOnlyAfterTheLatency) {
    RimKind late = BARE;
    late.latency = 0.004;
    Rim rim;
    rim_init(&rim, &late, 0.0, 0.0);
    rim_set_gain(&rim, 100);
    rim_set_level(&rim, -32767, 0.0);
    rim_advance(&rim, 0.0039);
    EXPECT_EQ(rim.velocity, 0.0);
    rim_advance(&rim, 0.014);
    EXPECT_NEAR(rim.velocity, 10.0 / 0.05 * 0.010, 1e-9);
    // The update that takes the torque away reaches the motor as late.
    rim_set_level(&rim, 0.0, 0.014);
    rim_advance(&rim, 0.018);
    EXPECT_NEAR(rim.velocity, 10.0 / 0.05 * 0.014, 1e-9);
}

TEST(RimModel, TheMotionDoesNotDependOnHowOftenTheAxisIsRead) {
    Rim often;
    Rim seldom;
    for (Rim* rim : {&often, &seldom}) {
        rim_init(rim, &RIM_BELT, 30.0, 0.0);
        rim_set_gain(rim, 60);
        rim_set_level(rim, 9000, 0.0);
    }
    for (int i = 1; i <= 4000; ++i)
        rim_advance(&often, i * 0.00025);
    rim_advance(&seldom, 1.0);
    EXPECT_NEAR(often.angle, seldom.angle, 1e-9);
    EXPECT_NEAR(often.velocity, seldom.velocity, 1e-9);
}

TEST(RimModel, AHandHoldsMovesAndLetsGo) {
    Rim rim;
    rim_init(&rim, &RIM_GEAR, 0.0, 0.0);
    rim_set_gain(&rim, 100);
    rim_set_level(&rim, 20000, 0.0);  // the motor pushes; the hand wins
    rim_hold(&rim, 30.0, 0.0, 0.0);
    rim_advance(&rim, 1.0);
    EXPECT_DOUBLE_EQ(rim_degrees(&rim), 30.0);
    rim_hold(&rim, 30.0, 90.0, 1.0);
    rim_advance(&rim, 1.5);
    EXPECT_NEAR(rim_degrees(&rim), 75.0, 1e-9);
    EXPECT_NEAR(degrees_per_second(rim), 90.0, 1e-9);
    rim_let_go(&rim, 1.5);
    rim_advance(&rim, 1.5001);
    EXPECT_NEAR(degrees_per_second(rim), 90.0, 1.0);  // it goes on at the hand's speed...
    rim_advance(&rim, 2.0);
    EXPECT_LT(degrees_per_second(rim), 0.0);  // ...until the motor turns it back
}

TEST(RimModel, KindsAreFoundByName) {
    EXPECT_EQ(rim_kind_named("gear"), &RIM_GEAR);
    EXPECT_EQ(rim_kind_named("direct"), &RIM_DIRECT);
    EXPECT_EQ(rim_kind_named("direct-light"), &RIM_DIRECT_LIGHT);
    EXPECT_EQ(rim_kind_named("belt"), &RIM_BELT);
    EXPECT_EQ(rim_kind_named("rubber"), nullptr);
    EXPECT_EQ(rim_kind_named(nullptr), nullptr);
}

}  // namespace

#include "ffb/stabiliser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ffb/force_model.hpp"
#include "tests/support/rim_release.hpp"

namespace ffb {
namespace {

using testing::Drive;
using testing::Release;
using testing::RimRig;
using testing::Settling;

const std::vector<const RimKind*> KINDS = {&RIM_GEAR, &RIM_BELT, &RIM_DIRECT, &RIM_DIRECT_LIGHT};

// Every kind let go off centre, with no game and with a game driving, at the start values and
// at the ends of the weight and the return, at the wheel's full force and at half of it. Gear
// and belt wheels have their minimum force at their own breakaway, as their owners set it (at
// half force without it the spring cannot turn them at all), and are let go at full force
// without it too.
std::vector<Release> releases() {
    std::vector<Release> all;
    for (const RimKind* kind : KINDS)
        for (const double degrees : {30.0, 90.0, -30.0})
            for (const Drive drive : {Drive{}, Drive{true, 0, true}, Drive{true, 50, true},
                                      Drive{true, 0, false}, Drive{true, 50, false}})
                for (const int retorno : {86, 0, 50, 100})
                    for (const int peso : {15, 100})
                        for (const int max_force : {100, 50})
                            for (const bool floor : {true, false})
                                if (floor == (kind == &RIM_GEAR || kind == &RIM_BELT) ||
                                    (!floor && max_force == 100))
                                    all.push_back(
                                        {kind, degrees, drive, retorno, peso, max_force, floor});
    return all;
}

TEST(Stabiliser, ARimLetGoComesBackOvershootsByAFifthAtMostAndHoldsStillOnEveryKind) {
    for (const Release& r : releases()) {
        SCOPED_TRACE(testing::describe(r));
        const Settling s = RimRig(r).let_go();
        EXPECT_LE(s.overshoot, 0.2 * std::abs(r.degrees));
        EXPECT_LE(s.last_swing, 0.5);
        EXPECT_LE(std::abs(s.angles.back()), 0.2 * std::abs(r.degrees));  // it came back
    }
}

TEST(Stabiliser, UnevenTicksAndEveryRateStillSettleEveryKind) {
    for (const RimKind* kind : KINDS) {
        for (const double degrees : {30.0, 90.0}) {
            for (const int rate : {125, 250, 500}) {
                for (const bool uneven : {false, true}) {
                    const bool floor = kind == &RIM_GEAR || kind == &RIM_BELT;
                    const Release r{kind, degrees, {}, 86, 15, 100, floor, true, rate};
                    SCOPED_TRACE(::testing::Message() << testing::describe(r) << ", " << rate
                                                      << " a second" << (uneven ? ", uneven" : ""));
                    RimRig rig(r);
                    rig.uneven_ticks = uneven;
                    const Settling s = rig.let_go();
                    EXPECT_LE(s.overshoot, 0.2 * degrees);
                    EXPECT_LE(s.last_swing, 0.5);
                }
            }
        }
    }
}

TEST(Stabiliser, WithoutItTheDirectDriveRimNeverStops) {
    // What the stabiliser is for: the same release swings on and on.
    Release r{&RIM_DIRECT, 30.0};
    r.stabilised = false;
    const Settling s = RimRig(r).let_go();
    EXPECT_GT(s.overshoot, 30.0);
    EXPECT_GT(s.last_swing, 30.0);
}

TEST(Stabiliser, AddsNothingToAPlayersSteadyTurnNorToAStillRim) {
    for (const RimKind* kind : KINDS) {
        for (const double speed : {90.0, -90.0, 45.0, -20.0}) {
            SCOPED_TRACE(::testing::Message() << kind->name << " turned at " << speed << " deg/s");
            RimRig rig({kind, 0.0, Drive{true, 20, true}});
            Rim& rim = rig.rim();
            // Held still off centre, then turned steadily through the centre and beyond, both
            // toward the centre (the way the spring pushes) and away from it.
            const double start = speed > 0 ? -60.0 : 60.0;
            rim_hold(&rim, start, 0.0, rig.rig.clock.monotonic());
            const auto never_weighs = [&] {
                ASSERT_EQ(rig.rig.worker.tick->stabiliser.weight(), 0.0);
            };
            rig.run(1.0, never_weighs);
            rim_hold(&rim, start, speed, rig.rig.clock.monotonic());
            rig.run(std::abs(120.0 / speed), never_weighs);
            rim_hold(&rim, rim_degrees(&rim), 0.0, rig.rig.clock.monotonic());
            rig.run(0.5, never_weighs);
        }
    }
}

TEST(Stabiliser, AMoveOfAHundredUnitsGetsOneTickOfTheDamperAlone) {
    testing::FfbRig rig;
    std::ostringstream out;
    ASSERT_TRUE(ffb_start(rig.worker, out));
    const Settings settings;
    for (const std::int16_t pos : {0, 100, 100}) {
        rig.wheel.position = pos;
        rig.clock.sleep(TICK_PERIOD);
        rig.tick(settings);
    }
    const auto& updates = rig.wheel.updates;
    EXPECT_EQ(updates[updates.size() - 2].level, level_from_force(-settings.K_VEL * 100 / 1500));
    EXPECT_EQ(updates.back().level, 0);
}

TEST(Stabiliser, ItsWeightRisesAndFallsSmoothlyAndItLetsGoOfAStillRim) {
    for (const RimKind* kind : KINDS) {
        SCOPED_TRACE(kind->name);
        RimRig rig({kind, 90.0, {}, 86, 15, 100, kind == &RIM_GEAR || kind == &RIM_BELT});
        std::vector<double> weights;
        const Stabiliser& stabiliser = [&]() -> const Stabiliser& {
            rig.let_go();
            return rig.rig.worker.tick->stabiliser;
        }();
        rim_hold(&rig.rim(), 90.0, 0.0, rig.rig.clock.monotonic());
        rig.run(1.0);
        rim_let_go(&rig.rim(), rig.rig.clock.monotonic());
        rig.run(4.0, [&] { weights.push_back(stabiliser.weight()); });
        double most = 0.0;
        for (std::size_t i = 1; i < weights.size(); ++i)
            most = std::max(most, std::abs(weights[i] - weights[i - 1]));
        EXPECT_LE(most, TICK_PERIOD / STABILISER_RISE + 1e-9);
        EXPECT_EQ(*std::max_element(weights.begin(), weights.end()), 1.0);
        EXPECT_EQ(weights.back(), 0.0);  // at rest, it has let go
    }
}

TEST(Stabiliser, ALevelIsLeftAloneWithoutATermAndKeptWithinTheWheelsLimit) {
    EXPECT_EQ(stabilised_level(1234, 0.0, 50), 1234);
    EXPECT_EQ(stabilised_level(32767, 0.0, 50), 32767);  // the response already capped it
    EXPECT_EQ(stabilised_level(1000, 0.1, 100), 1000 + 3277);
    EXPECT_EQ(stabilised_level(10000, 0.5, 50), 16384);
    EXPECT_EQ(stabilised_level(-10000, -0.5, 50), -16384);
    EXPECT_EQ(stabilised_level(0, std::nan(""), 100), 0);
}

}  // namespace
}  // namespace ffb

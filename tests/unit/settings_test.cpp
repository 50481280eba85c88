/*
 * Pins the arithmetic and start values that the settings rest on. Two percentages are turned into
 * force coefficients by pure linear functions, and a Settings built from plain values carries the
 * results, so the later tests compare its coefficients with those same functions or with their end
 * values. The last test covers switches, which keep whatever JSON they were given until flipped.
 */
#include <gtest/gtest.h>

#include "settings/settings.hpp"

namespace ffb {
namespace {

TEST(PesoFromPct, RisesLinearlyFromTheMinimaToTheMaxima) {
    struct Case {
        int pct;
        double K;
        double MIN_FORCE;
    };
    // Each coefficient is its minimum plus a share of its span: at 15, K is 0.015 + 0.15 * 0.265 =
    // 0.05475. The tolerance absorbs floating-point rounding.
    for (const Case c : {Case{0, 0.015, 0.05}, Case{15, 0.05475, 0.0725}, Case{50, 0.1475, 0.125},
                         Case{86, 0.2429, 0.179}, Case{100, 0.28, 0.2}}) {
        SCOPED_TRACE(c.pct);
        const PesoCoefficients peso = peso_from_pct(c.pct);
        EXPECT_NEAR(peso.K, c.K, 1e-12);
        EXPECT_NEAR(peso.MIN_FORCE, c.MIN_FORCE, 1e-12);
    }
}

TEST(RetornoFromPct, FallsAsTheReturnRises) {
    struct Case {
        int pct;
        double K_VEL;
    };
    // The slope is negative: at 86 the result is 0.18 - 0.86 * 0.14 = 0.0596.
    for (const Case c :
         {Case{0, 0.18}, Case{15, 0.159}, Case{50, 0.11}, Case{86, 0.0596}, Case{100, 0.04}}) {
        SCOPED_TRACE(c.pct);
        EXPECT_NEAR(retorno_from_pct(c.pct), c.K_VEL, 1e-12);
    }
}

TEST(Settings, StartWithTheStartValuesAndTheCoefficientsComputedFromThem) {
    const Settings settings;
    EXPECT_EQ(settings.peso_pct, 15);
    EXPECT_EQ(settings.retorno_pct, 86);
    EXPECT_EQ(settings.K, peso_from_pct(15).K);
    EXPECT_EQ(settings.MIN_FORCE, peso_from_pct(15).MIN_FORCE);
    EXPECT_EQ(settings.K_VEL, retorno_from_pct(86));
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS) {
        EXPECT_EQ((settings.*key.member).value(), Json(true)) << key.name;
    }
    // Listed in the order of SLIDER_KEYS, one entry per key, because the loop pairs them by index.
    const int defaults[] = {15, 86, 10, 10, 5, 25, 25, 5, 5, 5, 5};
    for (std::size_t i = 0; i < SLIDER_KEYS.size(); ++i) {
        EXPECT_EQ(settings.*SLIDER_KEYS[i].member, defaults[i]) << SLIDER_KEYS[i].name;
    }
    EXPECT_EQ(settings.profile, std::nullopt);
    EXPECT_EQ(settings.wheel, std::nullopt);
}

TEST(Settings, TheCoefficientsFollowTheirTwoSlidersAndNothingElse) {
    SettingValues values;
    values.peso_pct = 100;
    // Coefficients are computed when a Settings is constructed, so each check builds a new one
    // from the edited values.
    EXPECT_EQ(Settings(values).K, 0.28);
    EXPECT_EQ(Settings(values).MIN_FORCE, 0.2);
    values.retorno_pct = 0;
    EXPECT_EQ(Settings(values).K_VEL, 0.18);
    const double k_vel = Settings(values).K_VEL;
    values.ev_marcha = 40;
    EXPECT_EQ(Settings(values).ev_marcha, 40);
    EXPECT_EQ(Settings(values).K_VEL, k_vel);
}

TEST(SwitchValue, HoldsAnyJsonValueUntilItsFirstFlip) {
    struct Case {
        Json value;
        bool on;
    };
    // Null, zero and empty strings or containers count as off. Content is not interpreted: the
    // text "off" and an array holding 0 are both on.
    const Case cases[] = {
        {Json(true), true},     {Json(false), false},     {Json(nullptr), false},
        {Json(0), false},       {Json(2), true},          {Json(0.0), false},
        {Json(-0.5), true},     {Json(""), false},        {Json("off"), true},
        {Json::array(), false}, {Json::array({0}), true}, {Json::object(), false},
        {Json{{"a", 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        const SwitchValue sw(c.value);
        EXPECT_EQ(sw.on(), c.on);
        EXPECT_EQ(sw.value(), c.value);  // reported and written back unchanged
        const SwitchValue flipped = sw.flipped();
        // A flip yields a plain boolean, so 2 becomes false and the original number is not kept.
        EXPECT_EQ(flipped.value(), Json(!c.on));
        EXPECT_EQ(flipped.on(), !c.on);
    }
}

}  // namespace
}  // namespace ffb

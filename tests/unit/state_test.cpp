#include <gtest/gtest.h>

#include "state/state.hpp"

namespace ffb {
namespace {

TEST(PesoFromPct, RisesLinearlyFromTheMinimaToTheMaxima) {
    struct Case {
        int pct;
        double K;
        double MIN_FORCE;
    };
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
    for (const Case c :
         {Case{0, 0.18}, Case{15, 0.159}, Case{50, 0.11}, Case{86, 0.0596}, Case{100, 0.04}}) {
        SCOPED_TRACE(c.pct);
        EXPECT_NEAR(retorno_from_pct(c.pct), c.K_VEL, 1e-12);
    }
}

TEST(State, StartsWithTheDefaultsAndCoefficientsComputedFromThem) {
    State state;
    EXPECT_TRUE(state.enabled.load());
    EXPECT_EQ(state.peso_pct.load(), 15);
    EXPECT_EQ(state.retorno_pct.load(), 86);
    EXPECT_EQ(state.K.load(), peso_from_pct(15).K);
    EXPECT_EQ(state.MIN_FORCE.load(), peso_from_pct(15).MIN_FORCE);
    EXPECT_EQ(state.K_VEL.load(), retorno_from_pct(86));
    EXPECT_TRUE(state.engine_started.load());
    EXPECT_FALSE(state.game_connected.load());
    EXPECT_EQ(state.rpm_max.load(), 2400.0);
    EXPECT_FALSE(state.stuck_since.load().has_value());
    EXPECT_EQ(state.vehicle_name.load(), "");
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS) {
        EXPECT_EQ((state.*key.cell).value(), Json(true)) << key.name;
    }
    const int defaults[] = {15, 86, 10, 10, 5, 25, 25, 5, 5, 5, 5};
    for (std::size_t i = 0; i < SLIDER_KEYS.size(); ++i) {
        EXPECT_EQ((state.*SLIDER_KEYS[i].cell).load(), defaults[i]) << SLIDER_KEYS[i].name;
    }
}

TEST(StoreSlider, KeepsTheDerivedCoefficientsInStep) {
    State state;
    store_slider(state, SLIDER_KEYS[0], 100);
    EXPECT_EQ(state.K.load(), 0.28);
    EXPECT_EQ(state.MIN_FORCE.load(), 0.2);
    store_slider(state, SLIDER_KEYS[1], 0);
    EXPECT_EQ(state.K_VEL.load(), 0.18);
    const double k_vel = state.K_VEL.load();
    store_slider(state, EVENT_INTENSITY_KEYS[2], 40);
    EXPECT_EQ(state.ev_marcha.load(), 40);
    EXPECT_EQ(state.K_VEL.load(), k_vel);
}

TEST(Switch, HoldsAnyJsonValueUntilItsFirstFlip) {
    struct Case {
        Json value;
        bool on;
    };
    const Case cases[] = {
        {Json(true), true},     {Json(false), false},     {Json(nullptr), false},
        {Json(0), false},       {Json(2), true},          {Json(0.0), false},
        {Json(-0.5), true},     {Json(""), false},        {Json("off"), true},
        {Json::array(), false}, {Json::array({0}), true}, {Json::object(), false},
        {Json{{"a", 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        Switch sw;
        sw.store(c.value);
        EXPECT_EQ(sw.on(), c.on);
        EXPECT_EQ(sw.value(), c.value);  // reported and written back unchanged
        sw.flip();
        EXPECT_EQ(sw.value(), Json(!c.on));
        EXPECT_EQ(sw.on(), !c.on);
    }
}

}  // namespace
}  // namespace ffb

/*
 * Fills a State and Settings by hand, calls the telemetry effect functions directly and compares
 * the force or factor they return with a value worked out beforehand. The vibrations depend on the
 * clock's reading, so the tests pick instants where a sine stands at a peak, a zero or a known
 * part of a turn. Table rows get a new State each, except in the stuck timer's table: that effect
 * keeps its start in state.stuck_since from call to call, so its steps share one State and their
 * order matters.
 */
#include "ffb/telemetry_effects.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "tests/support/fake_clock.hpp"

namespace ffb {
namespace {

using testing::FakeClock;

// An ordered comparison with NaN is false, so a gate that asks for a value above a limit stays
// closed. The NaN rows rely on this and expect zero or no risk.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = std::numbers::pi;

// Goes through the member pointers of the key list, so a switch added to EFFECT_SWITCH_KEYS is set
// here without a change to this helper.
void all_switches(Settings& settings, bool on) {
    for (const SwitchKey& key : EFFECT_SWITCH_KEYS)
        settings.*key.member = on;
}

TEST(TippingRisk, FollowsTheMassRatioAndPitchThresholds) {
    struct Case {
        double mass, total_mass, pitch;
        Json use_pitch_weight;
        double ratio;
        bool risk;
    };
    // The ratio is the mass beyond the vehicle's own, as a share of its own: 1500 / 1000 - 1 =
    // 0.5. A mass of zero or less, NaN, or a total below the own mass gives 0. Risk needs the
    // switch on, a ratio of at least 0.5 and a pitch of -8 or lower; the rows at -7.99 and 0.499
    // each miss one limit narrowly.
    for (const Case& c : {
             Case{0.0, 5000.0, -30.0, true, 0.0, false},  // no telemetry yet
             Case{NaN, 5000.0, -30.0, true, 0.0, false},
             Case{-100.0, 5000.0, -30.0, true, 0.0, false},
             Case{1000.0, 500.0, -30.0, true, 0.0, false},  // total below own mass
             Case{1000.0, 1500.0, -8.0, true, 0.5, true},   // both boundaries included
             Case{1000.0, 1500.0, -7.99, true, 0.5, false},
             Case{1000.0, 1499.0, -8.0, true, 0.499, false},
             Case{1000.0, 4000.0, -20.0, false, 3.0, false},
             Case{1000.0, 4000.0, -20.0, 0, 3.0, false},    // switch truth rule
             Case{1000.0, 4000.0, -20.0, "on", 3.0, true},  // switch truth rule
         }) {
        SCOPED_TRACE(::testing::Message() << c.mass << " " << c.total_mass << " " << c.pitch << " "
                                          << c.use_pitch_weight.dump());
        State state;
        Settings settings;
        state.mass.store(c.mass);
        state.total_mass.store(c.total_mass);
        state.pitch.store(c.pitch);
        settings.use_pitch_weight = SwitchValue(Json(c.use_pitch_weight));
        const double ratio = mass_ratio(state);
        EXPECT_NEAR(ratio, c.ratio, 1e-12);
        EXPECT_EQ(is_tip_risk(state, settings, ratio), c.risk);
    }
}

TEST(MagnitudeFactors, ScaleTheSpringInTheirOrder) {
    struct Case {
        const char* name;
        bool use_speed, use_engine_off, use_field_texture, use_pitch_weight;
        double speed;
        bool engine_started, is_on_field;
        double pitch;
        bool tip_risk;
        double factor;
    };
    // Speed gives 1 + 0.6 * speed / 50, held at 1.6 from 50 up; reversing takes it below 1, so -25
    // gives 0.7. Pitch gives 1 + 0.5 * pitch / 15, held at 1.5 beyond 15 uphill. In "all off" the
    // inputs would change the force, so its factor of 1.0 shows that the switches alone keep them
    // out.
    for (const Case& c : {
             Case{"all off", false, false, false, false, 80, false, false, 15, true, 1.0},
             Case{"speed 25", true, false, false, false, 25, true, true, 0, false, 1.3},
             Case{"speed 50", true, false, false, false, 50, true, true, 0, false, 1.6},
             Case{"speed 200", true, false, false, false, 200, true, true, 0, false, 1.6},
             Case{"reversing", true, false, false, false, -25, true, true, 0, false, 0.7},
             Case{"engine off", false, true, false, false, 0, false, true, 0, false, 3.0},
             Case{"engine on", false, true, false, false, 0, true, true, 0, false, 1.0},
             Case{"road", false, false, true, false, 0, true, false, 0, false, 0.75},
             Case{"field", false, false, true, false, 0, true, true, 0, false, 1.0},
             Case{"uphill", false, false, false, true, 0, true, true, 15, false, 1.5},
             Case{"steep uphill", false, false, false, true, 0, true, true, 40, false, 1.5},
             Case{"downhill", false, false, false, true, 0, true, true, -15, false, 0.5},
             Case{"tipping at -15", false, false, false, true, 0, true, true, -15, true, 0.2},
             Case{"tipping at -8", false, false, false, true, 0, true, true, -8, true,
                  1.0 - 8.0 / 15.0 * 0.5 - 0.3},
             Case{"largest", true, true, true, true, 50, false, true, 15, false, 7.2},
             Case{"mixed", true, true, true, true, 25, false, false, -15, true, 0.585},
         }) {
        SCOPED_TRACE(c.name);
        State state;
        Settings settings;
        settings.use_speed = SwitchValue(Json(c.use_speed));
        settings.use_engine_off = SwitchValue(Json(c.use_engine_off));
        settings.use_field_texture = SwitchValue(Json(c.use_field_texture));
        settings.use_pitch_weight = SwitchValue(Json(c.use_pitch_weight));
        state.speed.store(c.speed);
        state.engine_started.store(c.engine_started);
        state.is_on_field.store(c.is_on_field);
        state.pitch.store(c.pitch);
        // The factors multiply, but the 0.3 for tipping comes off the pitch factor before that.
        // The row "mixed" shows it: 1.3 * 3.0 * 0.75 * (0.5 - 0.3) = 0.585, while taking 0.3 off
        // the finished product would give 1.1625.
        EXPECT_NEAR(apply_magnitude_factors(state, settings, 0.2, c.tip_risk), 0.2 * c.factor,
                    1e-12);
    }
}

// Every vibration is a sine of absolute time: at a quarter period of its frequency it shows its
// amplitude, at a half period nothing.
TEST(Vibrations, RpmFrequencyAndAmplitudeFollowTheRpm) {
    struct Case {
        double rpm, time, force;
    };
    // Frequency and amplitude both rise with the rpm, so each row's time must suit its own
    // frequency: 1/56 s is a quarter turn at 14 Hz, 1/88 s at 22 Hz. The row at 9000 expects the
    // peak of 2400 at the same instant, so both have stopped rising by then.
    for (const Case& c : {
             Case{100.0, 1.0 / 56, 0.0},      // the gate is strictly above 100
             Case{1200.0, 1.0 / 56, 0.0125},  // 14 Hz
             Case{1200.0, 1.0 / 28, 0.0},
             Case{1200.0, 3.0 / 56, -0.0125},
             Case{2400.0, 1.0 / 88, 0.025},  // 22 Hz
             Case{9000.0, 1.0 / 88, 0.025},
             Case{NaN, 1.0 / 88, 0.0},
         }) {
        SCOPED_TRACE(::testing::Message() << c.rpm << " at " << c.time);
        State state;
        Settings settings;
        FakeClock clock(c.time);
        state.rpm.store(c.rpm);
        EXPECT_NEAR(rpm_vibration(state, settings, clock), c.force, 1e-15);
    }
}

TEST(Vibrations, IdleFadesWithSpeedWhateverTheEngine) {
    struct Case {
        double rpm, speed;
        bool engine_started;
        double force;
    };
    // At the sine's peak the force is the amplitude, 0.02 * (1 - speed / 15): 7.5 gives 0.01. From
    // 15 up it stays at 0 and does not turn negative. Backwards there is no such stop, so -15
    // gives twice the standing value, 0.04.
    for (const Case& c : {
             Case{100.0, 0.0, true, 0.0},
             Case{800.0, 0.0, true, 0.02},
             Case{800.0, 0.0, false, 0.02},
             Case{800.0, 7.5, true, 0.01},
             Case{800.0, 15.0, true, 0.0},
             Case{800.0, 40.0, true, 0.0},
             Case{800.0, -15.0, true, 0.04},
         }) {
        SCOPED_TRACE(::testing::Message() << c.rpm << " " << c.speed << " " << c.engine_started);
        State state;
        Settings settings;
        FakeClock clock(1.0 / 56);  // 14 Hz at its peak
        state.rpm.store(c.rpm);
        state.speed.store(c.speed);
        state.engine_started.store(c.engine_started);
        EXPECT_NEAR(idle_vibration(state, settings, clock), c.force, 1e-15);
    }
}

TEST(Vibrations, TipAndFieldFollowTheirGates) {
    // In 0.125 s, 11 Hz makes 1.375 turns and 17 Hz 2.125, and both sines come to sqrt(0.5). The
    // field force expected below is therefore the combined amplitude 0.02 times sqrt(0.5).
    FakeClock clock(0.125);  // 4 Hz at zero, 11 Hz and 17 Hz both at sin(pi/4)
    EXPECT_NEAR(tip_vibration(true, clock), 0.0, 1e-15);
    EXPECT_EQ(tip_vibration(false, clock), 0.0);
    // A quarter turn at 4 Hz, where the tip vibration shows its full 0.015.
    clock.time = 1.0 / 16;
    EXPECT_NEAR(tip_vibration(true, clock), 0.015, 1e-15);

    clock.time = 0.125;
    State state;
    Settings settings;
    state.is_on_field.store(true);
    state.speed.store(1.0);
    EXPECT_EQ(field_vibration(state, settings, clock), 0.0);  // strictly above 1.0
    state.speed.store(1.01);
    EXPECT_NEAR(field_vibration(state, settings, clock), 0.02 * std::sqrt(0.5), 1e-15);
    state.is_on_field.store(false);
    EXPECT_EQ(field_vibration(state, settings, clock), 0.0);
    state.is_on_field.store(true);
    settings.use_field_texture = SwitchValue(Json(Json::array()));  // an empty list is off
    EXPECT_EQ(field_vibration(state, settings, clock), 0.0);
}

TEST(Vibrations, EachSwitchClosesItsOwnGate) {
    State state;
    Settings settings;
    FakeClock clock(0.125);
    // These values open all four gates at once: rpm above 100, slip above 0.3, a slip that began
    // long enough ago, and a speed above 1 for the field but below 15 for idling. The time matters
    // too: at 0.125 s none of the four stands at a zero of its sine, so a zero after the switches
    // go off can only come from them.
    state.rpm.store(1200.0);
    state.wheel_slip.store(1.0);
    state.stuck_since.store(-1.0);
    state.is_on_field.store(true);
    state.speed.store(5.0);
    EXPECT_NE(rpm_vibration(state, settings, clock), 0.0);
    EXPECT_NE(idle_vibration(state, settings, clock), 0.0);
    EXPECT_NE(stuck_vibration(state, settings, clock), 0.0);
    EXPECT_NE(field_vibration(state, settings, clock), 0.0);
    all_switches(settings, false);
    EXPECT_EQ(rpm_vibration(state, settings, clock), 0.0);
    EXPECT_EQ(idle_vibration(state, settings, clock), 0.0);
    EXPECT_EQ(stuck_vibration(state, settings, clock), 0.0);
    EXPECT_EQ(field_vibration(state, settings, clock), 0.0);
}

// At today's epoch times the phase still lands where it should: these times and frequencies
// make whole turns plus an exact fraction.
TEST(Vibrations, KeepTheirPhaseAtPresentDayTimes) {
    struct Case {
        double now, freq, turn_fraction;
    };
    // Whole seconds times whole hertz are whole turns, so only the fraction of a second counts:
    // 0.25 s * 61 Hz = 15.25 turns, a quarter. A phase in radians over the full time would be near
    // 7e11 for that row, where neighbouring doubles lie about 1e-4 apart, far too coarse for the
    // 1e-9 allowed here.
    for (const Case& c : {
             Case{1'765'000'000.125, 9.0, 0.125}, Case{1'765'000'000.25, 61.0, 0.25},
             Case{1'765'000'000.375, 4.0, 0.5},
             Case{4'102'444'800.0625, 17.0, 0.0625},  // the year 2100
         }) {
        EXPECT_NEAR(oscillation(c.now, c.freq), std::sin(2 * pi * c.turn_fraction), 1e-9)
            << c.now << " s at " << c.freq << " Hz";
    }
}

TEST(StuckTimer, ConfirmsUnbrokenSlippingAfterEightTenths) {
    struct Step {
        double time, wheel_slip;
        std::optional<double> since;
        bool vibrates;
        double wall_step = 0.0;  // the wall clock's distance from the monotonic reading
    };
    State state;
    Settings settings;
    FakeClock clock(0.0, 0.0);
    int index = 0;
    // Each row builds on stuck_since as the row before left it, so rows can't be moved or dropped
    // alone. An empty since means the timer was cleared. After the break at 0.9 the wait counts
    // from 1.0: at 1.7 only 0.7 s have passed, at 1.8 the full 0.8.
    for (const Step& s : {
             Step{0.0, 0.5, 0.0, false},           // starts the timer
             Step{0.4, -0.3, 0.0, false},          // a negative slip counts by its size
             Step{0.8, 0.3, 0.0, true},            // exactly 0.8 s later
             Step{0.9, 0.29, {}, false},           // one tick without slip clears it
             Step{1.0, 0.9, 1.0, false},           // the wait starts over
             Step{1.7, 0.9, 1.0, false, -3600.0},  // the wall clock set back changes no wait
             Step{1.8, 0.9, 1.0, true, 3600.0},    // nor set forward
             Step{1.9, NaN, {}, false},            // no slip value is no slipping
         }) {
        SCOPED_TRACE(index++);
        clock.mono = s.time;
        clock.time = s.time + s.wall_step;
        state.wheel_slip.store(s.wheel_slip);
        const double force = stuck_vibration(state, settings, clock);
        EXPECT_EQ(state.stuck_since.load(), s.since);
        // The expected sine can use s.time even where the wall clock is an hour off: 3600 s * 9 Hz
        // = 32400 whole turns, which leave the phase unchanged.
        if (s.vibrates)
            EXPECT_NEAR(force, std::sin(s.time * 9.0 * 2 * pi) * 0.05, 1e-12);
        else
            EXPECT_EQ(force, 0.0);
    }
}

TEST(StuckTimer, SwitchedOffLeavesTheTimerAlone) {
    State state;
    Settings settings;
    FakeClock clock(10.0, 10.0);
    state.wheel_slip.store(0.6);
    stuck_vibration(state, settings, clock);
    ASSERT_EQ(state.stuck_since.load(), 10.0);

    // While the switch is off the function neither starts nor clears the timer: even a slip of 0,
    // which would clear it otherwise, leaves 10.0 in place.
    settings.use_stuck_vib = SwitchValue(Json(false));
    clock.advance(1.0);
    EXPECT_EQ(stuck_vibration(state, settings, clock), 0.0);
    state.wheel_slip.store(0.0);
    EXPECT_EQ(stuck_vibration(state, settings, clock), 0.0);
    EXPECT_EQ(state.stuck_since.load(), 10.0);

    // On again while slipping: the stored time is long enough ago.
    settings.use_stuck_vib = SwitchValue(Json(true));
    state.wheel_slip.store(0.6);
    clock.advance(0.125);
    // The clock reads 11.125, which is 1.125 s after the stored start and past the 0.8 s wait, so
    // the vibration is back at once. At 9 Hz that reading is 100.125 turns, hence the eighth of a
    // turn.
    EXPECT_NEAR(stuck_vibration(state, settings, clock), std::sin(0.125 * 2 * pi) * 0.05, 1e-12);
    EXPECT_EQ(state.stuck_since.load(), 10.0);
}

}  // namespace
}  // namespace ffb

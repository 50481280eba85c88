/*
 * Drives the detector that turns changes in the shared state into steering forces, with a fake
 * clock in place of real time. Each test writes to the state, moves the clock and calls `tick`,
 * which compares the state with what the previous tick saw, queues jolts and returns their sum
 * plus a bias from acceleration and an engine-brake vibration. The references are first taken when
 * the detector is made, so whatever is stored before that is no event. Expected forces are worked
 * out by hand from amplitude, linear fade and cosine at the jolt's age.
 */
#include "ffb/event_detector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/support/fake_clock.hpp"

namespace ffb {
namespace {

using testing::FakeClock;

// Percent of the full amplitude: a gear shift of 0.22 at 5 gives 0.011. Tests compare the result
// exactly, so the order of multiplying and dividing matters to the last bit.
double scaled(const JoltTriple& jolt, int intensity_pct) {
    return jolt.amplitude * intensity_pct / 100.0;
}

// In queue order, which the tests rely on to check the order of events within a tick as well as
// their strength.
std::vector<double> amplitudes(const EventDetector& detector) {
    std::vector<double> result;
    for (const Jolt& jolt : detector.active_jolts())
        result.push_back(jolt.amplitude);
    return result;
}

TEST(Jolts, EngineStartKicksInItsOwnTickAndFadesOutIn350Ms) {
    State state;
    Settings settings;
    FakeClock clock(0.0, 0.0);
    // Must come before the detector is made: it takes this value as its reference, and only then
    // is the later `true` a change.
    state.engine_started.store(false);
    EventDetector detector(state, clock);

    state.engine_started.store(true);
    EXPECT_NEAR(detector.tick(settings), 0.055, 1e-15);
    ASSERT_EQ(detector.active_jolts().size(), 1u);
    const Jolt& jolt = detector.active_jolts()[0];
    EXPECT_EQ(jolt.start, 0.0);
    EXPECT_EQ(jolt.freq, 16.0);
    EXPECT_EQ(jolt.duration, 0.35);

    clock.advance(0.175);  // half way: half the amplitude, cosine of 2.8 turns
    EXPECT_NEAR(detector.tick(settings), 0.055 * 0.5 * std::cos(2 * std::numbers::pi * 0.8), 1e-12);
    // The age is now exactly the duration, which already counts as finished: the jolt is dropped,
    // not kept at zero force.
    clock.advance(0.175);
    EXPECT_EQ(detector.tick(settings), 0.0);
    EXPECT_TRUE(detector.active_jolts().empty());
}

TEST(Jolts, IntensityIsFixedWhenQueuedAndZeroQueuesNothing) {
    State state;
    Settings settings;
    FakeClock clock(0.0);
    EventDetector detector(state, clock);
    detector.add_jolt(JOLT_GEAR_SHIFT, 0);
    detector.add_jolt(JOLT_GEAR_SHIFT, -5);
    EXPECT_TRUE(detector.active_jolts().empty());

    // The attach is seen by the tick, but at intensity 0 it leaves no jolt behind.
    settings.ev_engate = 0;
    state.implement_count.store(1);
    EXPECT_EQ(detector.tick(settings), 0.0);
    EXPECT_TRUE(detector.active_jolts().empty());

    settings.ev_marcha = 50;
    state.gear.store(2);
    EXPECT_NEAR(detector.tick(settings), 0.11, 1e-15);
    settings.ev_marcha = 100;
    EXPECT_NEAR(detector.tick(settings), 0.11, 1e-15);  // same instant, same jolt
}

// `compute_jolt_force` takes the instant to evaluate and also drops what has finished by then. At
// 0.3 s the shift ended at 0.12 and the detach at 0.2625, so only the brake jolt is left, at age
// 0.2375.
TEST(Jolts, OverlappingJoltsAddAndFinishedOnesAreDroppedInOrder) {
    State state;
    Settings settings;
    FakeClock clock(0.0, 0.0);
    EventDetector detector(state, clock);
    detector.add_jolt(JOLT_GEAR_SHIFT, 100);  // 0.12 s
    clock.advance(0.0625);
    detector.add_jolt(JOLT_IMPLEMENT_DETACH, 100);  // 0.2 s
    detector.add_jolt(JOLT_HARD_BRAKE, 100);        // 0.3 s
    const double pi = std::numbers::pi;
    EXPECT_NEAR(detector.compute_jolt_force(0.0625),
                0.22 * (1 - 0.0625 / 0.12) * std::cos(2 * pi * 35 * 0.0625) + 0.3 + 0.5, 1e-12);
    EXPECT_NEAR(detector.compute_jolt_force(0.3),
                0.5 * (1 - 0.2375 / 0.3) * std::cos(2 * pi * 9 * 0.2375), 1e-12);
    EXPECT_EQ(amplitudes(detector), std::vector<double>{0.5});
}

class Detector : public ::testing::Test {
  protected:
    // Driving in gear 3 at speed 10 with the engine pulling, when the detector is made.
    static const State& driving(State& state) {
        state.speed.store(10.0);
        state.gear.store(3);
        state.rpm.store(1500.0);
        state.implement_count.store(2);
        return state;
    }
    // Four distinct values, so that a bias or vibration scaled by the wrong setting shows in the
    // sum. Intensities not set here, such as 5 for a gear shift and 25 for implements, are the
    // defaults.
    static Settings intensities() {
        Settings settings;
        settings.ev_aceleracao = 40;
        settings.ev_desaceleracao = 20;
        settings.ev_frenagem = 60;
        settings.ev_freio_motor = 80;
        return settings;
    }

    double tick_after(double dt) {
        clock.advance(dt);
        return detector.tick(settings);
    }

    // A tick at speed 10 on a whole second, then one 1/8 s later at `speed`, when the 6 Hz
    // engine-brake sine is at its trough. Jolts from before are cleared.
    double brake_to(double speed) {
        state.speed.store(10.0);
        // Always moves forward, by a full second if the time is already whole, so the tick that
        // follows has a positive time step.
        clock.advance(std::floor(clock.time) + 1.0 - clock.time);
        detector.tick(settings);
        // Evaluating one second ahead outlasts the jolts that earlier steps may have queued, so
        // the caller sees only those of the final tick.
        detector.compute_jolt_force(clock.mono + 1.0);
        state.speed.store(speed);
        return tick_after(0.125);
    }

    State state;
    Settings settings = intensities();
    FakeClock clock{100.0};
    // Declared last because members are built in this order: the state must exist and be filled by
    // `driving`, and the clock be ready, before the detector reads them.
    EventDetector detector{driving(state), clock};
};

TEST_F(Detector, AccelerationBoundaries) {
    struct Case {
        double speed;  // after 1/8 s
        double accel;
        bool hard_brake;
        double bias;
        bool engine_brake;
    };
    // Acceleration is (speed - 10) / 0.125, and the bias 0.02 of it, capped at 0.25 and then
    // scaled by 40 % forwards or 20 % backwards. At 9.0 that is -8 and -0.16 * 0.2. The rows pin
    // both edges: -8 still has the engine brake along with the hard-brake jolt, -9 only the jolt;
    // -1 has a bias, -0.99 none; -12.5 just reaches the cap.
    for (const Case& c : {
             Case{9.0, -8.0, true, -0.16 * 0.2, true},
             Case{8.875, -9.0, true, -0.18 * 0.2, false},
             Case{9.8125, -1.5, false, -0.03 * 0.2, true},
             Case{9.875, -1.0, false, -0.02 * 0.2, false},
             Case{9.87625, -0.99, false, 0.0, false},
             Case{12.5, 20.0, false, 0.25 * 0.4, false},
             Case{8.4375, -12.5, true, -0.25 * 0.2, false},
             Case{0.0, -80.0, true, -0.25 * 0.2, false},
         }) {
        SCOPED_TRACE(c.accel);
        const double force = brake_to(c.speed);
        EXPECT_EQ(amplitudes(detector), c.hard_brake
                                            ? std::vector<double>{scaled(JOLT_HARD_BRAKE, 60)}
                                            : std::vector<double>{});
        // A jolt queued in this very tick has age 0 and counts in full, 0.5 * 60 % = 0.3. For -8
        // the sum is 0.3 - 0.032 - 0.04 = 0.228.
        const double expected =
            (c.hard_brake ? 0.3 : 0.0) + c.bias + (c.engine_brake ? -0.05 * 0.8 : 0.0);
        EXPECT_NEAR(force, expected, 1e-12);
    }
}

// Every case brakes equally, so the bias stays at -0.016 and only the vibration's -0.04 comes and
// goes. Reverse gear vibrates too; neutral, 400 rpm or the handbrake stops it.
TEST_F(Detector, EngineBrakeNeedsAGearRevsAndNoHandbrake) {
    struct Case {
        std::int64_t gear;
        double rpm;
        bool handbrake;
        bool vibrates;
    };
    for (const Case& c : {Case{3, 1500.0, false, true}, Case{0, 1500.0, false, false},
                          Case{-1, 1500.0, false, true}, Case{3, 400.0, false, false},
                          Case{3, 1500.0, true, false}}) {
        SCOPED_TRACE(::testing::Message() << c.gear << " " << c.rpm << " " << c.handbrake);
        settings.ev_marcha = 0;
        state.gear.store(c.gear);
        state.rpm.store(c.rpm);
        state.handbrake.store(c.handbrake);
        // -4 per second
        EXPECT_NEAR(brake_to(9.5), -0.08 * 0.2 + (c.vibrates ? -0.05 * 0.8 : 0.0), 1e-12);
    }
}

// Only the values at two successive ticks are compared: what happens in between is unseen, and a
// count that rises by two is one event.
TEST_F(Detector, GearAndImplementChangesBetweenTicks) {
    state.gear.store(4);
    state.gear.store(3);  // there and back before the tick saw it
    state.implement_count.store(0);
    state.implement_count.store(2);
    tick_after(0.125);
    EXPECT_TRUE(detector.active_jolts().empty());

    state.implement_count.store(0);
    state.implement_count.store(2);
    state.implement_count.store(4);  // 2 to 4: one attach
    state.gear.store(0);             // into neutral counts
    tick_after(0.125);
    const double shift = scaled(JOLT_GEAR_SHIFT, 5);
    const double attach = scaled(JOLT_IMPLEMENT_ATTACH, 25);
    EXPECT_EQ(amplitudes(detector), (std::vector<double>{shift, attach}));

    state.implement_count.store(3);
    state.gear.store(-1);
    tick_after(0.125);
    // the first shift's 0.12 s are over
    EXPECT_EQ(amplitudes(detector),
              (std::vector<double>{attach, shift, scaled(JOLT_IMPLEMENT_DETACH, 25)}));
}

// Without a positive time step there is no acceleration to compute, yet the references still move
// to the new speed and time, even backwards, so the next tick does not see the old change.
TEST_F(Detector, NoTimeOrTimeBackwardsMeansNoAcceleration) {
    for (const double dt : {0.0, -0.5}) {
        SCOPED_TRACE(dt);
        state.speed.store(0.0);  // would be a hard stop
        EXPECT_EQ(tick_after(dt), 0.0);
        EXPECT_TRUE(detector.active_jolts().empty());
        EXPECT_EQ(detector.prev_speed, 0.0);
        EXPECT_EQ(detector.prev_time, clock.mono);
        // Brings the reference speed back to 10 in a tick without elapsed time, which queues
        // nothing; otherwise the second pass would have no stop to ignore.
        state.speed.store(10.0);
        tick_after(0.0);
    }
}

TEST_F(Detector, ABodyThatChangesEverythingAtOnceQueuesEveryJolt) {
    state.engine_started.store(false);
    state.gear.store(0);
    state.implement_count.store(0);
    state.speed.store(0.0);
    const double force = tick_after(0.125);
    // engine off, gear shift, detach, hard brake, in that order
    EXPECT_EQ(
        amplitudes(detector),
        (std::vector<double>{scaled(JOLT_ENGINE_OFF, 10), scaled(JOLT_GEAR_SHIFT, 5),
                             scaled(JOLT_IMPLEMENT_DETACH, 25), scaled(JOLT_HARD_BRAKE, 60)}));
    // Four fresh jolts at full strength and the capped bias: 0.376. Neutral rules out the
    // engine-brake vibration.
    EXPECT_NEAR(force, 0.04 + 0.011 + 0.075 + 0.3 - 0.25 * 0.2, 1e-12);
    EXPECT_EQ(detector.prev_engine_started, false);
    EXPECT_EQ(detector.prev_gear, 0);
    EXPECT_EQ(detector.prev_implement_count, 0);
    EXPECT_EQ(detector.prev_speed, 0.0);
}

// When a group write has ended since the detector last looked, the tick adopts the whole state as
// its references instead of reading it as events. Otherwise the leap to speed 20 would give a
// bias, and the implements and stopped engine would give jolts.
TEST(DetectorEpoch, AGroupWriteBecomesTheReferencesAndLiveJoltsFadeOnThrough) {
    State state;
    Settings settings;
    FakeClock clock(0.0, 0.0);
    // Made while a first body was half written.
    state.connection_epoch.begin_write();
    state.gear.store(3);
    EventDetector detector(state, clock);
    detector.add_jolt(JOLT_ENGINE_ON, 100);
    state.speed.store(20.0);
    state.implement_count.store(2);
    state.engine_started.store(false);
    state.connection_epoch.end_write();

    clock.advance(0.008);
    const double jolt_alone = 0.55 * (1 - 0.008 / 0.35) * std::cos(2 * std::numbers::pi * 0.128);
    EXPECT_NEAR(detector.tick(settings), jolt_alone, 1e-12);  // no event, no bias
    EXPECT_EQ(amplitudes(detector), std::vector<double>{0.55});
    EXPECT_EQ(detector.prev_speed, 20.0);
    EXPECT_EQ(detector.prev_implement_count, 2);
    EXPECT_FALSE(detector.prev_engine_started);

    // From then on, changes count again.
    detector.compute_jolt_force(1.0);
    // Speed rises by 0.1 in 0.008 s, an acceleration of 12.5, which meets the 0.25 cap; the
    // default intensity of 5 % makes it 0.0125, and the shift adds 0.011.
    clock.advance(0.008);
    state.speed.store(20.1);
    state.gear.store(4);
    EXPECT_NEAR(detector.tick(settings), 0.25 * 0.05 + scaled(JOLT_GEAR_SHIFT, 5), 1e-12);
}

}  // namespace
}  // namespace ffb

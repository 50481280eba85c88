// Measuring the wheel's own minimum force: the level rises until the rim starts to turn, each way.

#include "ffb/min_force_measure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "ffb/glide.hpp"
#include "ffb/measure_run.hpp"
#include "ffb/wheel_response.hpp"
#include "tests/support/ffb_rig.hpp"
#include "tests/support/rim_model.h"

namespace ffb {
namespace {

constexpr int GAIN = 60;

// A rim of `kind` whose friction makes it break away at `percent` of full scale.
RimKind breaking_at(double percent, const RimKind& kind = RIM_GEAR) {
    RimKind k = kind;
    k.friction = percent / 100.0 * k.peak_torque * GAIN / 100.0;
    return k;
}

// What a hand does to the rim while it is measured: nothing, or it takes the rim `after`
// seconds in and turns it at `speed` degrees a second.
struct Hand {
    double after = -1.0;
    double speed = 0.0;
};

struct Measured {
    MeasureOutcome outcome;
    int min_force;
    int highest_level;
    double took;
};

// The measurement at 125 ticks a second against a rim resting off centre, as the worker runs
// it: the level of each tick reaches the motor after the rim's latency.
Measured measure(const RimKind& kind, int max_force = 100, Hand hand = {}) {
    Rim rim;
    rim_init(&rim, &kind, 5.0, 0.0);
    rim_set_gain(&rim, GAIN);
    MinForceMeasure measurement(max_force, 0.0);
    Measured run{};
    double now = 0.0;
    std::int16_t level = 0;
    for (; !measurement.over() && now < 30.0; now += 0.008) {
        if (hand.after >= 0.0 && now >= hand.after && rim.hand == RIM_FREE)
            rim_hold(&rim, rim_degrees(&rim), hand.speed, now);
        rim_advance(&rim, now);
        level = measurement.step(rim_axis(&rim), now);
        rim_set_level(&rim, level, now);
        run.highest_level = std::max(run.highest_level, std::abs(static_cast<int>(level)));
    }
    EXPECT_EQ(level, 0) << "the level falls back to 0 at the end";
    run.outcome = measurement.outcome();
    run.min_force = run.outcome == MeasureOutcome::found ? measurement.min_force() : -1;
    run.took = now;
    return run;
}

TEST(MinForceMeasure, FindsEachKindsBreakawayWithinAPointAndWithinFifteenSeconds) {
    for (const RimKind* kind : {&RIM_GEAR, &RIM_BELT, &RIM_DIRECT, &RIM_DIRECT_LIGHT}) {
        Rim rim;
        rim_init(&rim, kind, 0.0, 0.0);
        rim_set_gain(&rim, GAIN);
        const double breakaway = rim_breakaway_percent(&rim);
        SCOPED_TRACE(::testing::Message() << kind->name << ", breakaway " << breakaway << " %");
        const Measured run = measure(*kind);
        ASSERT_EQ(run.outcome, MeasureOutcome::found);
        EXPECT_LE(std::abs(run.min_force - breakaway), 1.0);
        EXPECT_LT(run.took, MEASURE_MAX_TIME);
    }
    for (const double percent : {12.0, 15.0, 29.5}) {
        const Measured run = measure(breaking_at(percent));
        EXPECT_EQ(run.outcome, MeasureOutcome::found) << percent;
        EXPECT_LE(std::abs(run.min_force - percent), 1.0) << percent;
        EXPECT_LE(run.highest_level, (percent + 1.0) / 100 * 32767) << percent;
    }
}

TEST(MinForceMeasure, AWheelThatDoesNotTurnByTheLimitFailsWithoutPassingIt) {
    struct Case {
        int max_force;
        double breakaway;
        int limit;  // percent
    };
    for (const Case& c : {Case{100, 45, 40}, Case{25, 30, 25}, Case{100, 100, 40}}) {
        const Measured run = measure(breaking_at(c.breakaway), c.max_force);
        EXPECT_EQ(run.outcome, MeasureOutcome::not_moved) << c.max_force;
        EXPECT_LE(run.highest_level, c.limit / 100.0 * 32767) << c.max_force;
        EXPECT_GE(run.highest_level, (c.limit - 0.2) / 100.0 * 32767) << c.max_force;
    }
}

TEST(MinForceMeasure, AHandOnTheWheelIsRefused) {
    // Against the push on either side, with it from the start, or midway at a player's pace.
    for (const Hand hand :
         {Hand{0.2, 10.0}, Hand{0.0, -30.0}, Hand{0.5, -5.0}, Hand{4.0, 20.0}, Hand{4.0, -20.0}}) {
        const Measured run = measure(breaking_at(30.0), 100, hand);
        EXPECT_EQ(run.outcome, MeasureOutcome::held) << hand.after << " s, " << hand.speed;
    }
}

TEST(MinForceMeasure, AClockSetBackEndsItAsTooLong) {
    MinForceMeasure measurement(100, 100.0);
    measurement.step(0, 100.0);
    EXPECT_EQ(measurement.step(0, 99.0), 0);
    EXPECT_EQ(measurement.outcome(), MeasureOutcome::timed_out);
}

// The same measurement run by the force-feedback worker, asked as the page asks it, on a rim.
class MeasureOnTheWorker : public ::testing::Test {
  protected:
    explicit MeasureOnTheWorker(const RimKind& kind = breaking_at(12.0)) {
        rig.wheel.mount_rim(kind, 10.0, rig.clock);
        rim_hold(&*rig.wheel.rim, 10.0, 0.0, rig.clock.monotonic());
        EXPECT_TRUE(ffb_start(rig.worker, out));
        set_min_force(5);
        rim_let_go(&*rig.wheel.rim, rig.clock.monotonic());
    }
    void set_min_force(int value, int max_force = 100) {
        rig.settings.change_wheel(rig.worker.status.wheel_state.load().current,
                                  [=](WheelSettings& s) {
                                      s.response.min_force = value;
                                      s.response.max_force = max_force;
                                  });
    }
    int min_force() const {
        return rig.settings.in_force()->wheel_settings.begin()->second.response.min_force;
    }
    // Steps until the measurement is over; the highest level the wheel received meanwhile.
    int run() {
        const std::size_t from = rig.wheel.updates.size();
        for (int i = 0; i < 3000 && rig.worker.tasks.measure().stage == MeasureStage::running; ++i)
            ffb_step(rig.worker, out);
        int highest = 0;
        for (std::size_t i = from; i < rig.wheel.updates.size(); ++i)
            highest = std::max(highest, std::abs(static_cast<int>(rig.wheel.updates[i].level)));
        return highest;
    }

    testing::FfbRig rig;
    std::ostringstream out;
};

TEST_F(MeasureOnTheWorker, StoresWhatItFoundAndTheForceGlidesBackFromZero) {
    ASSERT_EQ(rig.actions.measure_min_force(), "");
    EXPECT_EQ(rig.actions.measure_min_force(), "Uma medicao ja esta em andamento");
    const double started = rig.clock.mono;
    run();
    const MeasureReport report = rig.worker.tasks.measure();
    EXPECT_EQ(report.stage, MeasureStage::done) << report.message;
    ASSERT_TRUE(report.min_force);
    EXPECT_GE(*report.min_force, 11);
    EXPECT_LE(*report.min_force, 13);
    EXPECT_EQ(min_force(), *report.min_force);
    EXPECT_LT(rig.clock.mono - started, MEASURE_MAX_TIME);
    EXPECT_EQ(rig.wheel.last_level(), 0);

    // The ticks resume with the glide's first step from 0, through the wheel's new response.
    rig.wheel.rim.reset();
    rig.wheel.position = 16384;
    ffb_step(rig.worker, out);
    const WheelResponse response{.min_force = *report.min_force};
    EXPECT_EQ(rig.wheel.last_level(), response_level(GLIDE_LEVEL_STEP, response));
}

// "Tipo de volante" gives a starting minimum; the measurement on the wheel itself refines it and
// leaves the rest of what the kind set, and the kind, as they were.
TEST_F(MeasureOnTheWorker, AfterAKindTheMeasurementRefinesTheMinimumAndKeepsTheRest) {
    const WheelKind& gear = *find_wheel_kind("engrenagem");
    ASSERT_NE(gear.response.min_force, 12);
    rig.actions.change_wheel_settings([&gear](WheelSettings& s) { s.start_from(gear); });
    ASSERT_EQ(rig.actions.measure_min_force(), "");
    run();
    const WheelSettings after = rig.settings.in_force()->wheel_settings.begin()->second;
    EXPECT_GE(after.response.min_force, 11);
    EXPECT_LE(after.response.min_force, 13);
    EXPECT_EQ(after.response.max_force, gear.response.max_force);
    EXPECT_EQ(after.response.curve, gear.response.curve);
    EXPECT_EQ(after.tick_rate, gear.tick_rate);
    EXPECT_EQ(after.kind, &gear);
}

TEST_F(MeasureOnTheWorker, AHandTurningTheWheelIsToldToLetGoAndTheSettingStays) {
    ASSERT_EQ(rig.actions.measure_min_force(), "");
    for (int i = 0; i < 40; ++i)
        ffb_step(rig.worker, out);
    rim_hold(&*rig.wheel.rim, rim_degrees(&*rig.wheel.rim), 15.0, rig.clock.monotonic());
    run();
    const MeasureReport report = rig.worker.tasks.measure();
    EXPECT_EQ(report.stage, MeasureStage::failed);
    EXPECT_EQ(report.message, "Solte o volante e tente de novo");
    EXPECT_EQ(min_force(), 5);
}

TEST_F(MeasureOnTheWorker, AWheelThatNeverTurnsFailsUnderItsForceLimitAndKeepsTheSetting) {
    set_min_force(5, 30);
    rim_hold(&*rig.wheel.rim, 10.0, 0.0, rig.clock.monotonic());  // held still
    ASSERT_EQ(rig.actions.measure_min_force(), "");
    const int highest = run();
    const MeasureReport report = rig.worker.tasks.measure();
    EXPECT_EQ(report.stage, MeasureStage::failed);
    EXPECT_EQ(report.message, MEASURE_NOT_MOVED);
    EXPECT_EQ(min_force(), 5);
    EXPECT_LE(highest, 0.30 * 32767);
    EXPECT_GT(highest, 0.29 * 32767);
}

TEST_F(MeasureOnTheWorker, AWheelLostMidwayOrTheSwitchTurnedOffEndsItAsFailed) {
    struct Case {
        const char* what;
        void (*interrupt)(testing::FfbRig&);
        std::string_view message;
        bool cut;  // the wheel is still there to hold at 0
    };
    const Case cases[] = {
        {"lost", [](testing::FfbRig& r) { r.wheel.joysticks.clear(); }, MEASURE_WHEEL_LOST, false},
        {"switched off", [](testing::FfbRig& r) { r.actions.toggle_enabled(); },
         MEASURE_SWITCHED_OFF, true},
    };
    for (const Case& c : cases) {
        testing::FfbRig rig;
        rig.wheel.mount_rim(RIM_GEAR, 0.0, rig.clock);
        rim_hold(&*rig.wheel.rim, 0.0, 0.0, rig.clock.monotonic());  // never turns
        ASSERT_TRUE(ffb_start(rig.worker, out));
        ASSERT_EQ(rig.actions.measure_min_force(), "");
        for (int i = 0; i < 50; ++i)
            ffb_step(rig.worker, out);
        ASSERT_GT(rig.wheel.last_level(), 0) << c.what;
        c.interrupt(rig);
        ffb_step(rig.worker, out);
        if (c.cut)
            EXPECT_EQ(rig.wheel.last_level(), 0) << c.what;
        else
            EXPECT_EQ(rig.wheel.open_devices(), 0u) << c.what;
        const MeasureReport report = rig.worker.tasks.measure();
        EXPECT_EQ(report.stage, MeasureStage::failed) << c.what;
        EXPECT_EQ(report.message, c.message) << c.what;
        EXPECT_TRUE(rig.settings.in_force()->wheel_settings.empty()) << c.what;
    }
}

}  // namespace
}  // namespace ffb

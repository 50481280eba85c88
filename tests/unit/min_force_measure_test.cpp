// Measuring the wheel's own minimum force: the level rises until the wheel turns, each way.

#include "ffb/min_force_measure.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "ffb/glide.hpp"
#include "ffb/wheel_response.hpp"
#include "tests/support/ffb_rig.hpp"

namespace ffb {
namespace {

// Full-scale level of a whole percent, as a breakaway.
int percent_level(double percent) {
    return static_cast<int>(percent / 100 * 32767);
}

struct Measured {
    MeasureOutcome outcome;
    int min_force;
    int highest_level;
    int ticks;
    double last_push;  // when the last level other than 0 was given
};

// A wheel that stands still below its breakaway on each side and then turns 1000 units a tick,
// pushed away from the level's side; read one tick after the level was sent.
Measured measure(int max_force, int breakaway_positive, int breakaway_negative,
                 double tick = 0.008) {
    MinForceMeasure measurement(max_force, 0.0);
    int pos = 300;
    std::int16_t level = 0;
    Measured run{};
    for (double now = 0.0; !measurement.over() && run.ticks < 10'000; now += tick, ++run.ticks) {
        if (level >= breakaway_positive)
            pos -= 1000;
        else if (-level >= breakaway_negative)
            pos += 1000;
        level = measurement.step(pos, now);
        run.highest_level = std::max(run.highest_level, std::abs(static_cast<int>(level)));
        if (level != 0)
            run.last_push = now;
    }
    run.outcome = measurement.outcome();
    run.min_force = run.outcome == MeasureOutcome::found ? measurement.min_force() : -1;
    EXPECT_EQ(level, 0) << "the level falls back to 0 at the end";
    return run;
}

TEST(MinForceMeasure, FindsEachSideWithinAPercentAndKeepsTheLarger) {
    struct Case {
        double positive, negative;
        int max_force;
        int expected;
    };
    for (const Case& c : {Case{12, 12, 100, 12}, Case{8, 14.5, 100, 15}, Case{16, 3, 100, 16},
                          Case{0.05, 0.05, 100, 1}, Case{12, 12, 20, 12}}) {
        const Measured run =
            measure(c.max_force, percent_level(c.positive), percent_level(c.negative));
        EXPECT_EQ(run.outcome, MeasureOutcome::found) << c.positive << "/" << c.negative;
        EXPECT_EQ(run.min_force, c.expected) << c.positive << "/" << c.negative;
        EXPECT_LE(run.highest_level, percent_level(std::max(c.positive, c.negative) + 0.2));
    }
}

TEST(MinForceMeasure, AWheelThatDoesNotTurnByTheLimitFailsWithoutPassingIt) {
    struct Case {
        int max_force;
        double breakaway_negative;
        int limit;  // percent
    };
    for (const Case& c : {Case{100, 45, 40}, Case{25, 30, 25}, Case{100, 100, 40}}) {
        const Measured run =
            measure(c.max_force, percent_level(10), percent_level(c.breakaway_negative));
        EXPECT_EQ(run.outcome, MeasureOutcome::not_moved) << c.max_force;
        EXPECT_LE(run.highest_level, percent_level(c.limit)) << c.max_force;
        EXPECT_GE(run.highest_level, percent_level(c.limit - 0.2)) << c.max_force;
    }
}

TEST(MinForceMeasure, EndsWithinFifteenSecondsOnSlowTicks) {
    // Ticks of 40 ms: the two sides would take 32 s to reach the limit.
    const Measured run = measure(100, percent_level(50), percent_level(50), 0.04);
    EXPECT_EQ(run.outcome, MeasureOutcome::timed_out);
    EXPECT_LT(run.last_push, MEASURE_MAX_TIME);
    EXPECT_GT(run.last_push, MEASURE_MAX_TIME - 0.1);
}

// The same measurement run by the force-feedback worker, asked as the page asks it.
class MeasureOnTheWorker : public ::testing::Test {
  protected:
    MeasureOnTheWorker() {
        rig.wheel.position = 2000;
        EXPECT_TRUE(ffb_start(rig.worker, out));
        set_min_force(5);
    }
    void set_min_force(int value, int max_force = 100) {
        rig.settings.change_wheel(rig.state.wheel_state.load().current, [=](WheelSettings& s) {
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
        for (int i = 0; i < 3000 && rig.state.wheel_tasks.measure().stage == MeasureStage::running;
             ++i)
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
    rig.wheel.breakaway = percent_level(12);
    ASSERT_EQ(rig.actions.measure_min_force(), "");
    EXPECT_EQ(rig.actions.measure_min_force(), "Uma medicao ja esta em andamento");
    const double started = rig.clock.time;
    run();
    const MeasureReport report = rig.state.wheel_tasks.measure();
    EXPECT_EQ(report.stage, MeasureStage::done);
    ASSERT_TRUE(report.min_force);
    EXPECT_GE(*report.min_force, 12);
    EXPECT_LE(*report.min_force, 13);
    EXPECT_EQ(min_force(), *report.min_force);
    EXPECT_LT(rig.clock.time - started, MEASURE_MAX_TIME);
    EXPECT_EQ(rig.wheel.last_level(), 0);

    // The ticks resume with the glide's first step from 0, through the wheel's new response.
    rig.wheel.breakaway.reset();
    rig.wheel.position = 16384;
    ffb_step(rig.worker, out);
    const WheelResponse response{.min_force = *report.min_force};
    EXPECT_EQ(rig.wheel.last_level(), response_level(GLIDE_LEVEL_STEP, response));
}

TEST_F(MeasureOnTheWorker, AWheelThatNeverTurnsFailsUnderItsForceLimitAndKeepsTheSetting) {
    set_min_force(5, 30);
    rig.wheel.breakaway = 32767;
    ASSERT_EQ(rig.actions.measure_min_force(), "");
    const int highest = run();
    const MeasureReport report = rig.state.wheel_tasks.measure();
    EXPECT_EQ(report.stage, MeasureStage::failed);
    EXPECT_EQ(report.message, MEASURE_NOT_MOVED);
    EXPECT_EQ(min_force(), 5);
    EXPECT_LE(highest, percent_level(30));
    EXPECT_GT(highest, percent_level(29));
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
        ASSERT_TRUE(ffb_start(rig.worker, out));
        rig.wheel.breakaway = 32767;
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
        const MeasureReport report = rig.state.wheel_tasks.measure();
        EXPECT_EQ(report.stage, MeasureStage::failed) << c.what;
        EXPECT_EQ(report.message, c.message) << c.what;
        EXPECT_TRUE(rig.settings.in_force()->wheel_settings.empty()) << c.what;
    }
}

}  // namespace
}  // namespace ffb

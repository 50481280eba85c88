/*
 * Drives ffb_start and ffb_step against a FakeWheel that records haptic calls and force updates,
 * and a FakeClock that moves on as the worker sleeps. A test plugs or pulls joysticks by editing
 * the fake's list, steps the worker to a chosen time, then reads the outcome from the call log,
 * the wheel state, the console text, the notices and the journal. ffb_start comes first and makes
 * the first search; later searches happen inside ffb_step, two seconds apart. The call that finds
 * a wheel also runs its whole 41-update sweep, so ticks begin with the step after it.
 */
#include "ffb/wheel_lifecycle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_wheel.hpp"
#include "tests/support/ffb_rig.hpp"

namespace ffb {
namespace {

using testing::FakeClock;
using testing::FakeJoystick;
using testing::FakeWheel;
using Update = FakeWheel::Update;

const FakeJoystick G29{.name = "G29", .guid = "030000006d0400004ec2000000000000"};
const FakeJoystick T300{.name = "T300", .guid = "030000004f04000066b6000000000000"};

// The sweep's 41 updates in a direction type: by the direction in the three-axis forms, by the
// level's sign on a single axis.
std::vector<Update> sweep(DirectionType type) {
    // Tests compare this list whole with what the wheel received, so the order counts: side -1
    // from 550 up to 11000 in 20 steps, side 1 likewise, then a closing zero, 2 x 20 + 1 = 41.
    std::vector<Update> updates;
    for (const std::int32_t side : {-1, 1}) {
        for (int step = 1; step <= 20; ++step) {
            const auto level = static_cast<std::int16_t>(550 * step);
            // Step 3 on side -1 is direction 1 with level -1650 on the single axis, but direction
            // -1 with level 1650 in the other forms.
            if (type == DirectionType::steering_axis)
                updates.push_back({type, 1, static_cast<std::int16_t>(side * level)});
            else
                updates.push_back({type, side, level});
        }
    }
    updates.push_back({type, 1, 0});
    return updates;
}

TEST(FfbStart, WithoutAWheelWritesTheOneLineAndStops) {
    // A joystick without haptics does not qualify as a wheel, so the state stays at searching;
    // lost is kept for a wheel that was in use before.
    testing::FfbRig rig({testing::FakeJoystick{.has_haptic = false}});
    std::ostringstream out;
    EXPECT_FALSE(ffb_start(rig.worker, out));
    EXPECT_EQ(out.str(), "nenhum volante com force feedback encontrado\n");
    EXPECT_TRUE(rig.wheel.updates.empty());
    EXPECT_EQ(rig.worker.status.wheel_state.load().status, WheelStatus::searching);
}

TEST(FfbStart, RunsOneEndlessEffectAtGainSixtyThenSweepsAndBuildsTheDetector) {
    testing::FfbRig rig;
    rig.state.enabled.store(false);  // the sweep runs all the same
    std::ostringstream out;
    ASSERT_TRUE(ffb_start(rig.worker, out));
    EXPECT_EQ(out.str(), "");
    // Looked at, closed, then opened to be kept.
    EXPECT_EQ(rig.wheel.calls,
              (std::vector<std::string>{"init", "update", "count", "open 0", "close 0", "open 0",
                                        "new_effect cartesian", "set_gain 60", "run_effect 7"}));
    // The tick is dereferenced below, so the test has to stop here if start left it empty.
    ASSERT_TRUE(rig.worker.tick);
    EXPECT_EQ(rig.worker.tick->effect_id, 7);
    EXPECT_EQ(rig.worker.tick->positions[0], 0);
    EXPECT_EQ(rig.wheel.updates.size(), 41u);
    // The sweep moves the clock, so a detector built before it would hold an earlier time and fail
    // here.
    EXPECT_EQ(rig.worker.tick->event_detector.prev_time, rig.clock.mono);  // after the sweep
    const WheelReport report = rig.worker.status.wheel_state.load();
    EXPECT_EQ(report.status, WheelStatus::in_use);
    EXPECT_EQ(report.current, (WheelIdentity{"Wheel", "030000006d0400001ac2000000000000"}));
    EXPECT_EQ(report.wheels, std::vector<WheelIdentity>{report.current});
}

class WheelLifecycle : public ::testing::Test {
  protected:
    WheelLifecycle() {
        worker.notify = [this](const std::string& m) { notices.push_back(m); };
    }
    std::vector<std::string> journal() {
        std::vector<std::string> texts;
        for (const JournalEvent& event : monitor.journal().events())
            texts.push_back(event.text);
        return texts;
    }

    // Steps the worker until the clock has reached `until`.
    void run_until(double until) {
        // Steps are never cut short, so the clock can end past `until`, and a time already reached
        // means no step at all. The loop ends only because ffb_step moves the fake clock.
        while (clock.mono < until)
            ffb_step(worker, out);
    }
    long count(const std::string& call) const {
        return std::count(wheel.calls.begin(), wheel.calls.end(), call);
    }
    // The searches made so far, by the time of each.
    std::vector<double> search_times;
    void step_recording_searches(double until) {
        while (clock.mono < until) {
            // A search shows as one more "update" in the call log. The time is read before the
            // step, since the step may also sleep or sweep, and is kept relative to `start`.
            const long before = count("update");
            const double at = clock.mono;
            ffb_step(worker, out);
            if (count("update") > before)
                search_times.push_back(at - start);
        }
    }

    // The wheel the player chooses, as the dashboard would.
    void choose(std::optional<WheelIdentity> wheel_identity) {
        settings.choose_wheel(std::move(wheel_identity));
    }

    // A default FakeWheel already holds a wheel that qualifies, so the empty list is passed
    // explicitly and each test plugs in its own.
    FakeWheel wheel{std::vector<FakeJoystick>{}};
    State state;
    SettingsStore settings;
    FakeClock clock{1000.0};
    // Members are initialised in the order they are declared: `clock` has to stay above this line,
    // and the worker below the members it is built from.
    const double start = clock.mono;
    Monitor monitor{clock};
    FfbWorker worker{{state, settings, monitor, clock}, wheel};
    std::ostringstream out;
    std::vector<std::string> notices;
};

TEST_F(WheelLifecycle, AWheelSwitchedOnLateIsFoundAtTheNextSearchAndSwept) {
    EXPECT_FALSE(ffb_start(worker, out));
    // The searches at 2.0 and 4.0 find nothing. The sleep after the second carries the clock past
    // 5.0, leaving the search at 6.0 for the wheel plugged in below.
    step_recording_searches(start + 5.0);
    EXPECT_EQ(search_times, (std::vector<double>{2.0, 4.0}));  // after the start's own
    EXPECT_EQ(worker.status.wheel_state.load().status, WheelStatus::searching);
    // Between searches the worker sleeps, and no haptic call is made.
    EXPECT_EQ(count("open 0"), 0);
    // Checked while no wheel is there, because ticks sleep far less than a second.
    EXPECT_TRUE(
        std::all_of(clock.sleeps.begin(), clock.sleeps.end(), [](double s) { return s > 1.0; }));

    wheel.joysticks = {G29};
    // The step at 6.0 searches, finds the wheel and sweeps, which takes the clock past 6.5. The
    // loop therefore ends before any tick, and the updates can be compared with the bare sweep.
    step_recording_searches(start + 6.5);
    EXPECT_EQ(search_times, (std::vector<double>{2.0, 4.0, 6.0}));
    EXPECT_EQ(wheel.updates, sweep(DirectionType::cartesian));
    EXPECT_EQ(count("set_gain 60"), 1);
    ASSERT_TRUE(worker.tick);

    ffb_step(worker, out);  // the first tick
    EXPECT_EQ(wheel.updates.size(), 42u);
    // The searches at the start, 2.0 and 4.0 all came up empty, yet the line is written once.
    EXPECT_EQ(out.str(), "nenhum volante com force feedback encontrado\n");
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "Nenhum volante com force feedback encontrado; procurando...",
                           "Volante conectado: G29"}));
    EXPECT_EQ(journal(), (std::vector<std::string>{"Nenhum volante com force feedback encontrado",
                                                   "Volante encontrado: G29"}));
    EXPECT_EQ(worker.status.wheel_state.load().status, WheelStatus::in_use);
    EXPECT_EQ(worker.status.wheel_state.load().current.name, "G29");
}

TEST_F(WheelLifecycle, AWheelPulledMidDriveIsClosedOnceAndSweptAgainWhenItReturns) {
    FakeJoystick wheel_with_spring = G29;
    wheel_with_spring.caps |= HAPTIC_AUTOCENTER;
    wheel.joysticks = {wheel_with_spring};
    ASSERT_TRUE(ffb_start(worker, out));
    run_until(start + 3.0);
    // All updates beyond the 41 of the sweep are ticks; requiring more than 50 makes sure the
    // wheel is pulled while driving is well under way.
    const std::size_t ticks_before = wheel.updates.size() - 41;
    EXPECT_GT(ticks_before, 50u);

    // Start has already closed the device once after looking at it, so the loss is measured
    // against this count.
    const long closed_before = count("close 0");
    wheel.joysticks.clear();
    // A wheel that has vanished from the list is lost within a single step, without the half
    // second that failing updates are given.
    ffb_step(worker, out);
    const double lost_at = clock.mono;
    EXPECT_EQ(count("close 0"), closed_before + 1);
    EXPECT_EQ(wheel.open_devices(), 0u);
    EXPECT_EQ(out.str(), "volante desconectado\n");
    EXPECT_EQ(worker.status.wheel_state.load().status, WheelStatus::lost);
    EXPECT_EQ(worker.status.wheel_state.load().current.name, "G29");
    const std::size_t updates_at_loss = wheel.updates.size();

    search_times.clear();
    step_recording_searches(lost_at + 5.0);
    // Two seconds apart, searches fit twice into the five after the loss; the third would come at
    // about six.
    EXPECT_EQ(search_times.size(), 2u);
    EXPECT_EQ(wheel.updates.size(), updates_at_loss);  // nothing is sent to a wheel that is gone
    EXPECT_EQ(count("close 0"), closed_before + 1);
    EXPECT_EQ(worker.status.wheel_state.load().status, WheelStatus::lost);

    wheel.joysticks = {wheel_with_spring};
    // The search about six seconds after the loss finds the wheel, which leaves time for the sweep
    // and at least one tick before nine.
    run_until(lost_at + 9.0);
    const std::vector<Update> after(wheel.updates.begin() + updates_at_loss, wheel.updates.end());
    // The slice below reads 41 elements, so a shorter list must stop the test first.
    ASSERT_GT(after.size(), 41u);
    EXPECT_EQ(std::vector<Update>(after.begin(), after.begin() + 41),
              sweep(DirectionType::cartesian));
    EXPECT_EQ(count("set_autocenter 0"), 2);  // on every opening
    EXPECT_EQ(count("new_effect cartesian"), 2);
    EXPECT_EQ(out.str(), "volante desconectado\n");
    // The first wheel was found by ffb_start with no absence announced before it, so only the loss
    // and the return give notices.
    EXPECT_EQ(notices,
              (std::vector<std::string>{"Volante desconectado", "Volante conectado: G29"}));
    // The journal also keeps the first find, which the tray does not announce.
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"Volante encontrado: G29", "Volante desconectado: G29",
                                        "Volante encontrado: G29"}));
    EXPECT_EQ(worker.status.wheel_state.load().status, WheelStatus::in_use);
}

TEST_F(WheelLifecycle, UpdatesThatKeepFailingForHalfASecondLoseTheWheel) {
    wheel.joysticks = {G29};
    ASSERT_TRUE(ffb_start(worker, out));
    run_until(start + 2.5);
    // Two short runs of failures with one good update between them are no loss.
    for (const bool fail : {true, false, true}) {
        // Each failing run lasts 0.45 s plus one step, under the half second. Together they exceed
        // it, so this holds only if the good update between them restarts the count. For that
        // update the 0.0 makes run_until return at once, and the single ffb_step sends it.
        wheel.kept().updates_fail = fail;
        run_until(clock.mono + (fail ? 0.45 : 0.0));
        ffb_step(worker, out);
    }
    EXPECT_TRUE(worker.life.device);
    // The last failing run is still going: its 0.45 s and this 0.1 s make 0.55 s without a good
    // update, past the limit.
    wheel.kept().updates_fail = true;
    run_until(clock.mono + 0.1);
    EXPECT_FALSE(worker.life.device);
    EXPECT_EQ(out.str(), "volante desconectado\n");
}

TEST_F(WheelLifecycle, TheWheelsOwnCentringIsSwitchedOffOnlyWhenItHasOne) {
    for (const unsigned caps : {HAPTIC_CONSTANT, HAPTIC_CONSTANT | HAPTIC_AUTOCENTER}) {
        SCOPED_TRACE(caps);
        FakeJoystick joystick = G29;
        joystick.caps = caps;
        FakeWheel one({joystick});
        // This worker hides the fixture's, so each set of capabilities gets a fresh worker on its
        // own fake wheel.
        FfbWorker worker{{state, settings, monitor, clock}, one};
        ASSERT_TRUE(ffb_start(worker, out));
        // The first "close 0" ends the look at the joystick; searching after it leaves only the
        // calls on the opening that is kept.
        const auto opened = std::find(one.calls.begin(), one.calls.end(), "close 0") + 1;
        const auto centring = std::find(opened, one.calls.end(), "set_autocenter 0");
        const auto effect = std::find(opened, one.calls.end(), "new_effect cartesian");
        EXPECT_EQ(centring != one.calls.end(), (caps & HAPTIC_AUTOCENTER) != 0);
        if (centring != one.calls.end()) {
            // The wheel's own centring has to be off before the effect is created.
            EXPECT_LT(centring, effect);
        }
    }
}

TEST_F(WheelLifecycle, AWheelThatRefusesTheCartesianEffectGetsTheSteeringAxisOne) {
    FakeJoystick picky = G29;
    picky.refuses_cartesian = true;
    wheel.joysticks = {picky};
    ASSERT_TRUE(ffb_start(worker, out));
    const auto effect = std::find(wheel.calls.begin(), wheel.calls.end(), "new_effect cartesian");
    ASSERT_NE(effect, wheel.calls.end());
    // The fallback is tried right after the refusal, on the same opening, and gain and run follow
    // only for the effect that was accepted.
    EXPECT_EQ(std::vector<std::string>(effect, effect + 4),
              (std::vector<std::string>{"new_effect cartesian", "new_effect steering_axis",
                                        "set_gain 60", "run_effect 7"}));
    EXPECT_EQ(out.str(), "volante recusou o efeito cartesiano; usando o eixo de direcao\n");
    EXPECT_EQ(wheel.updates, sweep(DirectionType::steering_axis));

    wheel.position = -20000;
    // The tick has to keep the form the sweep used, since the effect was created on the steering
    // axis.
    ffb_step(worker, out);
    EXPECT_EQ(wheel.updates.back().type, DirectionType::steering_axis);
    EXPECT_LT(wheel.updates.back().level, 0);  // the sign is the level's, as always
}

TEST_F(WheelLifecycle, TheChosenWheelIsTakenOverTheFirst) {
    wheel.joysticks = {G29, T300};
    choose(WheelIdentity{"T300", T300.guid});
    ASSERT_TRUE(ffb_start(worker, out));
    // Both looked at; only T300 kept.
    EXPECT_EQ(count("open 0"), 1);
    // One opening to look and one to keep; G29 above has only the look.
    EXPECT_EQ(count("open 1"), 2);
    EXPECT_EQ(wheel.kept().name, "T300");
    const WheelReport report = worker.status.wheel_state.load();
    EXPECT_EQ(report.current.name, "T300");
    EXPECT_EQ(report.wheels, (std::vector<WheelIdentity>{{"G29", G29.guid}, {"T300", T300.guid}}));

    // Chosen on the dashboard while another is in use: that one is let go quietly and the new
    // one taken and swept within one search period.
    choose(WheelIdentity{"G29", G29.guid});
    // Just over one two-second search period, so the change must be picked up by the very next
    // search.
    run_until(clock.mono + 2.1);
    EXPECT_EQ(wheel.open_devices(), 1u);  // T300 let go
    EXPECT_EQ(wheel.kept().name, "G29");
    EXPECT_EQ(worker.status.wheel_state.load().current.name, "G29");
    // Letting a wheel go by choice is no loss: neither "volante desconectado" nor a notice
    // appears.
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(notices.empty());
}

TEST_F(WheelLifecycle, AnAbsentChosenWheelIsWaitedForWhileOthersStayUntouched) {
    wheel.joysticks = {G29};
    choose(WheelIdentity{"T300", T300.guid});
    // Start reports false although G29 qualifies, because only the chosen wheel may be taken; the
    // state is then waiting, not searching.
    EXPECT_FALSE(ffb_start(worker, out));
    run_until(start + 3.0);
    EXPECT_EQ(wheel.open_devices(), 0u);  // G29 only looked at
    EXPECT_EQ(count("new_effect cartesian"), 0);
    EXPECT_EQ(worker.status.wheel_state.load().status, WheelStatus::waiting);
    EXPECT_EQ(out.str(), "");  // wheels qualify: this is no missing wheel

    wheel.joysticks.push_back(T300);
    // The search at 4.0 sees T300 at index 1 and takes it.
    run_until(start + 4.5);
    EXPECT_EQ(wheel.kept().name, "T300");
    EXPECT_EQ(worker.status.wheel_state.load().current.name, "T300");

    // Without a choice, a wheel plugged in ahead of the one in use does not take its place.
    choose(std::nullopt);
    // This moves T300 from index 1 to 2, so the worker must not mistake the shift for a loss or a
    // new wheel.
    wheel.joysticks.insert(wheel.joysticks.begin(), FakeJoystick{.name = "G920"});
    run_until(clock.mono + 2.5);
    // Still the single effect from when T300 was taken: it was not reopened, although the list of
    // wheels was refreshed to three.
    EXPECT_EQ(count("new_effect cartesian"), 1);
    EXPECT_EQ(wheel.kept().name, "T300");
    EXPECT_EQ(worker.status.wheel_state.load().wheels.size(), 3u);
}

}  // namespace
}  // namespace ffb

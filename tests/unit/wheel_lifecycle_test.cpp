#include "ffb/wheel_lifecycle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "ffb/force_loop.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_wheel.hpp"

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
    std::vector<Update> updates;
    for (const std::int32_t side : {-1, 1}) {
        for (int step = 1; step <= 20; ++step) {
            const auto level = static_cast<std::int16_t>(550 * step);
            if (type == DirectionType::steering_axis)
                updates.push_back({type, 1, static_cast<std::int16_t>(side * level)});
            else
                updates.push_back({type, side, level});
        }
    }
    updates.push_back({type, 1, 0});
    return updates;
}

class WheelLifecycle : public ::testing::Test {
  protected:
    WheelLifecycle() {
        worker.notify = [this](const std::string& m) { notices.push_back(m); };
        worker.monitor = &monitor;
    }
    std::vector<std::string> journal() const {
        std::vector<std::string> texts;
        for (const JournalEvent& event : monitor.journal.events())
            texts.push_back(event.text);
        return texts;
    }

    // Steps the worker until the clock has reached `until`.
    void run_until(double until) {
        while (clock.time < until)
            ffb_step(worker, out);
    }
    long count(const std::string& call) const {
        return std::count(wheel.calls.begin(), wheel.calls.end(), call);
    }
    // The searches made so far, by the time of each.
    std::vector<double> search_times;
    void step_recording_searches(double until) {
        while (clock.time < until) {
            const long before = count("update");
            const double at = clock.time;
            ffb_step(worker, out);
            if (count("update") > before)
                search_times.push_back(at - start);
        }
    }

    FakeWheel wheel{std::vector<FakeJoystick>{}};
    State state;
    FakeClock clock{1000.0};
    const double start = clock.time;
    FfbWorker worker{state, wheel, clock};
    Monitor monitor{clock};
    std::ostringstream out;
    std::vector<std::string> notices;
};

TEST_F(WheelLifecycle, AWheelSwitchedOnLateIsFoundAtTheNextSearchAndSwept) {
    EXPECT_FALSE(ffb_start(worker, out));
    step_recording_searches(start + 5.0);
    EXPECT_EQ(search_times, (std::vector<double>{2.0, 4.0}));  // after the start's own
    EXPECT_EQ(state.wheel_state.load().status, WheelStatus::searching);
    // Between searches the worker sleeps, and no haptic call is made.
    EXPECT_EQ(count("open_joystick 0"), 0);
    EXPECT_TRUE(
        std::all_of(clock.sleeps.begin(), clock.sleeps.end(), [](double s) { return s > 1.0; }));

    wheel.joysticks = {G29};
    step_recording_searches(start + 6.5);
    EXPECT_EQ(search_times, (std::vector<double>{2.0, 4.0, 6.0}));
    EXPECT_EQ(wheel.updates, sweep(DirectionType::cartesian));
    EXPECT_EQ(count("set_gain 60"), 1);
    ASSERT_TRUE(worker.event_detector);

    ffb_step(worker, out);  // the first tick
    EXPECT_EQ(wheel.updates.size(), 42u);
    EXPECT_EQ(out.str(), "nenhum volante com force feedback encontrado\n");
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "Nenhum volante com force feedback encontrado; procurando...",
                           "Volante conectado: G29"}));
    EXPECT_EQ(journal(), (std::vector<std::string>{"Nenhum volante com force feedback encontrado",
                                                   "Volante encontrado: G29"}));
    EXPECT_EQ(state.wheel_state.load().status, WheelStatus::in_use);
    EXPECT_EQ(state.wheel_state.load().current.name, "G29");
}

TEST_F(WheelLifecycle, AWheelPulledMidDriveIsClosedOnceAndSweptAgainWhenItReturns) {
    FakeJoystick wheel_with_spring = G29;
    wheel_with_spring.caps |= HAPTIC_AUTOCENTER;
    wheel.joysticks = {wheel_with_spring};
    ASSERT_TRUE(ffb_start(worker, out));
    run_until(start + 3.0);
    const std::size_t ticks_before = wheel.updates.size() - 41;
    EXPECT_GT(ticks_before, 50u);

    wheel.joysticks.clear();
    ffb_step(worker, out);
    const double lost_at = clock.time;
    EXPECT_EQ(count("close_haptic"), 1);
    EXPECT_EQ(count("close_joystick"), 1);
    EXPECT_EQ(out.str(), "volante desconectado\n");
    EXPECT_EQ(state.wheel_state.load().status, WheelStatus::lost);
    EXPECT_EQ(state.wheel_state.load().current.name, "G29");
    const std::size_t updates_at_loss = wheel.updates.size();

    search_times.clear();
    step_recording_searches(lost_at + 5.0);
    EXPECT_EQ(search_times.size(), 2u);
    EXPECT_EQ(wheel.updates.size(), updates_at_loss);  // nothing is sent to a wheel that is gone
    EXPECT_EQ(count("close_haptic"), 1);
    EXPECT_EQ(state.wheel_state.load().status, WheelStatus::lost);

    wheel.joysticks = {wheel_with_spring};
    run_until(lost_at + 9.0);
    const std::vector<Update> after(wheel.updates.begin() + updates_at_loss, wheel.updates.end());
    ASSERT_GT(after.size(), 41u);
    EXPECT_EQ(std::vector<Update>(after.begin(), after.begin() + 41),
              sweep(DirectionType::cartesian));
    EXPECT_EQ(count("set_autocenter 0"), 2);  // on every opening
    EXPECT_EQ(count("new_effect cartesian"), 2);
    EXPECT_EQ(out.str(), "volante desconectado\n");
    EXPECT_EQ(notices,
              (std::vector<std::string>{"Volante desconectado", "Volante conectado: G29"}));
    // The journal also keeps the first find, which the tray does not announce.
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"Volante encontrado: G29", "Volante desconectado: G29",
                                        "Volante encontrado: G29"}));
    EXPECT_EQ(state.wheel_state.load().status, WheelStatus::in_use);
}

TEST_F(WheelLifecycle, UpdatesThatKeepFailingForHalfASecondLoseTheWheel) {
    wheel.joysticks = {G29};
    ASSERT_TRUE(ffb_start(worker, out));
    run_until(start + 2.5);
    // Two short runs of failures with one good update between them are no loss.
    for (const bool fail : {true, false, true}) {
        wheel.kept.updates_fail = fail;
        run_until(clock.time + (fail ? 0.45 : 0.0));
        ffb_step(worker, out);
    }
    EXPECT_TRUE(worker.life.in_use);
    wheel.kept.updates_fail = true;
    run_until(clock.time + 0.1);
    EXPECT_FALSE(worker.life.in_use);
    EXPECT_EQ(out.str(), "volante desconectado\n");
}

TEST_F(WheelLifecycle, TheWheelsOwnCentringIsSwitchedOffOnlyWhenItHasOne) {
    for (const unsigned caps : {HAPTIC_CONSTANT, HAPTIC_CONSTANT | HAPTIC_AUTOCENTER}) {
        SCOPED_TRACE(caps);
        FakeJoystick joystick = G29;
        joystick.caps = caps;
        FakeWheel one({joystick});
        FfbWorker worker{state, one, clock};
        ASSERT_TRUE(ffb_start(worker, out));
        const auto opened = std::find(one.calls.begin(), one.calls.end(), "open_haptic");
        const auto centring = std::find(opened, one.calls.end(), "set_autocenter 0");
        const auto effect = std::find(opened, one.calls.end(), "new_effect cartesian");
        EXPECT_EQ(centring != one.calls.end(), (caps & HAPTIC_AUTOCENTER) != 0);
        if (centring != one.calls.end()) {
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
    EXPECT_EQ(std::vector<std::string>(effect, effect + 4),
              (std::vector<std::string>{"new_effect cartesian", "new_effect steering_axis",
                                        "set_gain 60", "run_effect 7"}));
    EXPECT_EQ(out.str(), "volante recusou o efeito cartesiano; usando o eixo de direcao\n");
    EXPECT_EQ(wheel.updates, sweep(DirectionType::steering_axis));

    wheel.position = -20000;
    ffb_step(worker, out);
    EXPECT_EQ(wheel.updates.back().type, DirectionType::steering_axis);
    EXPECT_LT(wheel.updates.back().level, 0);  // the sign is the level's, as always
}

TEST_F(WheelLifecycle, TheChosenWheelIsTakenOverTheFirst) {
    wheel.joysticks = {G29, T300};
    state.wheel.store(WheelIdentity{"T300", T300.guid});
    ASSERT_TRUE(ffb_start(worker, out));
    EXPECT_EQ(count("open_joystick 0"), 0);
    EXPECT_EQ(count("open_joystick 1"), 1);
    const WheelReport report = state.wheel_state.load();
    EXPECT_EQ(report.current.name, "T300");
    EXPECT_EQ(report.wheels, (std::vector<WheelIdentity>{{"G29", G29.guid}, {"T300", T300.guid}}));

    // Chosen on the dashboard while another is in use: that one is let go quietly and the new
    // one taken and swept within one search period.
    state.wheel.store(WheelIdentity{"G29", G29.guid});
    run_until(clock.time + 2.1);
    EXPECT_EQ(count("close_haptic"), 1);
    EXPECT_EQ(count("open_joystick 0"), 1);
    EXPECT_EQ(state.wheel_state.load().current.name, "G29");
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(notices.empty());
}

TEST_F(WheelLifecycle, AnAbsentChosenWheelIsWaitedForWhileOthersStayUntouched) {
    wheel.joysticks = {G29};
    state.wheel.store(WheelIdentity{"T300", T300.guid});
    EXPECT_FALSE(ffb_start(worker, out));
    run_until(start + 3.0);
    EXPECT_EQ(count("open_joystick 0"), 0);
    EXPECT_EQ(state.wheel_state.load().status, WheelStatus::waiting);
    EXPECT_EQ(out.str(), "");  // wheels qualify: this is no missing wheel

    wheel.joysticks.push_back(T300);
    run_until(start + 4.5);
    EXPECT_EQ(count("open_joystick 1"), 1);
    EXPECT_EQ(state.wheel_state.load().current.name, "T300");

    // Without a choice, a wheel plugged in ahead of the one in use does not take its place.
    state.wheel.store(std::nullopt);
    wheel.joysticks.insert(wheel.joysticks.begin(), FakeJoystick{.name = "G920"});
    run_until(clock.time + 2.5);
    EXPECT_EQ(count("close_haptic"), 0);
    EXPECT_EQ(state.wheel_state.load().wheels.size(), 3u);
}

}  // namespace
}  // namespace ffb

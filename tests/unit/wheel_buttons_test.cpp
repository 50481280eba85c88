// The wheel's own button: a press flips the master switch as the tray does, and a button can be
// bound by pressing it.

#include "ffb/wheel_buttons.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "ffb/glide.hpp"
#include "tests/support/ffb_rig.hpp"

namespace ffb {
namespace {

// A press is a change from up to down between two readings. The first reading only sets the
// starting point, so {down, down, up, down} gives one press, at the fourth reading.
TEST(PressWatch, OnePressPerDownAfterUpAndNoneForAButtonDownFromTheStart) {
    struct Case {
        const char* name;
        std::vector<bool> readings;
        std::vector<bool> presses;
    };
    const std::vector<Case> cases = {
        {"held", {false, true, true, true, true}, {false, true, false, false, false}},
        {"tapped twice", {false, true, false, true, false}, {false, true, false, true, false}},
        {"down at first", {true, true, false, true}, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        // A fresh watch for each case, because it remembers the readings before.
        PressWatch watch;
        std::vector<bool> presses;
        for (const bool down : c.readings)
            presses.push_back(watch.pressed(down));
        EXPECT_EQ(presses, c.presses) << c.name;
    }
}

class WheelButton : public ::testing::Test {
  protected:
    WheelButton() {
        rig.wheel.position = 16384;  // the spring pulls: a level to see cut and come back
        // EXPECT rather than ASSERT: a fatal assertion returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(ffb_start(rig.worker, out));
    }
    // The binding belongs to the wheel that the worker's status names as current, so the worker
    // must have started first.
    void bind(std::optional<int> button) {
        rig.settings.change_wheel(rig.worker.status.wheel_state.load().current,
                                  [button](WheelSettings& s) { s.ffb_button = button; });
    }
    // Changes only the simulated button. The worker notices at the next step(), so a press and
    // release with no step between them go unseen.
    void press(int button, bool down = true) { rig.wheel.buttons.set(button, down); }
    std::int16_t step() {
        ffb_step(rig.worker, out);
        return rig.wheel.last_level();
    }
    bool enabled() const { return rig.state.enabled.load(); }

    testing::FfbRig rig;
    std::ostringstream out;
};

TEST_F(WheelButton, EachPressFlipsTheSwitchOnceOffWithinTwoTicksAndOnWithTheGlide) {
    bind(3);
    // This step also lets the worker see button 3 up, without which the press below would not
    // count as fresh.
    const std::int16_t full = step();
    // Full force must be well above one glide step, or the gliding return could not be told from
    // an immediate one.
    ASSERT_GT(full, 2 * GLIDE_LEVEL_STEP);

    press(5);  // not the bound one
    step();
    EXPECT_TRUE(enabled());

    press(3);
    step();
    EXPECT_EQ(step(), 0) << "the force is cut by the second tick after the press";
    EXPECT_FALSE(enabled());
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(step(), 0) << "held, it flips once";
    EXPECT_FALSE(enabled());

    // The release needs a tick of its own; otherwise the button would look held throughout.
    press(3, false);
    step();
    press(3);
    step();
    EXPECT_TRUE(enabled());
    EXPECT_EQ(step(), GLIDE_LEVEL_STEP) << "back on, the force glides in";
    EXPECT_EQ(rig.icon, (std::vector<bool>{false, true})) << "through the tray's own action";
}

TEST_F(WheelButton, AButtonAlreadyDownWhenBoundFlipsNothingUntilPressedAgain) {
    press(2);
    step();
    bind(2);
    step();
    step();
    EXPECT_TRUE(enabled());
    press(2, false);
    step();
    press(2);
    step();
    EXPECT_FALSE(enabled());
}

TEST_F(WheelButton, ListeningBindsTheNextFreshPressWithoutFlippingAndTheOldBindingStops) {
    bind(1);
    // Held through the whole listening period, button 4 must not be taken, which shows that
    // listening also waits for a change from up to down.
    press(4);  // down before the page asks: not the player's answer
    step();
    ASSERT_EQ(rig.actions.listen_for_button(), "");
    EXPECT_TRUE(rig.worker.tasks.listening());
    step();
    press(1);  // the old button, pressed while listening, is the answer and flips nothing
    step();
    EXPECT_FALSE(rig.worker.tasks.listening());
    EXPECT_EQ(rig.settings.in_force()->wheel_settings.begin()->second.ffb_button, 1);
    EXPECT_TRUE(enabled());

    ASSERT_EQ(rig.actions.listen_for_button(), "");
    step();
    press(7);
    step();
    EXPECT_EQ(rig.settings.in_force()->wheel_settings.begin()->second.ffb_button, 7);
    // Both buttons go up in one tick, so that the later presses of 1 and 7 are fresh ones.
    press(7, false);
    press(1, false);
    step();
    press(1);
    step();
    EXPECT_TRUE(enabled()) << "the old button no longer flips";
    press(7);
    step();
    EXPECT_FALSE(enabled());
}

TEST_F(WheelButton, ListeningEndsAfterTenSecondsWithTheBindingKept) {
    bind(1);
    ASSERT_EQ(rig.actions.listen_for_button(), "");
    const double asked = rig.clock.time;
    // The limit of 12 on the rig's clock ends the loop if listening goes on too long, and the
    // check below then fails.
    while (rig.worker.tasks.listening() && rig.clock.time < asked + 12)
        step();
    EXPECT_NEAR(rig.clock.time - asked, BUTTON_LISTEN_TIME, 0.02);
    EXPECT_EQ(rig.settings.in_force()->wheel_settings.begin()->second.ffb_button, 1);
}

// An empty answer from listen_for_button means the request was accepted; without a wheel it
// returns a message. A request put straight to the tasks passes by that check, so the worker has
// to drop it on its next step.
TEST_F(WheelButton, WithoutAWheelNothingListens) {
    rig.wheel.joysticks.clear();
    step();  // lost
    EXPECT_NE(rig.actions.listen_for_button(), "");
    // Asked just before the wheel went: turned down by the worker.
    rig.worker.tasks.ask_listen();
    step();
    EXPECT_FALSE(rig.worker.tasks.listening());
}

}  // namespace
}  // namespace ffb

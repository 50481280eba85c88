#include <gtest/gtest.h>

#include "ffb/wheel.hpp"
#include "tests/support/fake_wheel.hpp"

namespace ffb {
namespace {

using testing::FakeWheel;
using Calls = std::vector<std::string>;

TEST(ListWheels, KeepsOnlyJoysticksWithAConstantForceEffect) {
    FakeWheel wheel({
        {.opens = false},
        {.has_haptic = false},
        {.caps = 1u << 1},
        {.name = "G29"},
        {.name = "T300"},
    });
    const std::vector<WheelCandidate> wheels = list_wheels(wheel, 5);
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0].index, 3);
    EXPECT_EQ(wheels[0].identity.name, "G29");
    EXPECT_EQ(wheels[1].index, 4);
    // Each opened only to be looked at, and closed again.
    EXPECT_EQ(wheel.calls, (Calls{"open 0", "open 1", "open 2", "close 2", "open 3", "close 3",
                                  "open 4", "close 4"}));
}

TEST(OpenWheel, ClosesARejectedCandidateAndKeepsAWheel) {
    FakeWheel wheel({{.opens = false}, {.has_haptic = false}, {.caps = 1u << 1}, {}});
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(open_wheel(wheel, index), nullptr);
    const std::unique_ptr<WheelDevice> kept = open_wheel(wheel, 3);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->capabilities(), HAPTIC_CONSTANT);
    // A joystick or haptic device that does not open leaves nothing open; one without a
    // constant-force effect is closed again.
    EXPECT_EQ(wheel.calls, (Calls{"open 0", "open 1", "open 2", "close 2", "open 3"}));
}

TEST(PickWheel, TheFirstUnlessAnotherIsChosenByGuidThenByNameAsShown) {
    const auto wheel = [](int index, const char* name, const char* guid) {
        return WheelCandidate{index, {name, guid}};
    };
    const std::vector<WheelCandidate> wheels{wheel(0, "G29", "a"), wheel(2, "T300", "b"),
                                             wheel(3, "T300", "c"), wheel(5, "Volante \xff", "d")};
    struct Case {
        std::optional<WheelIdentity> choice;
        std::optional<std::size_t> pick;
    };
    for (const Case& c : {
             Case{std::nullopt, 0},
             Case{WheelIdentity{"T300", "c"}, 2},
             Case{WheelIdentity{"G29", "c"}, 2},   // the GUID before the name
             Case{WheelIdentity{"T300", "z"}, 1},  // the first of that name
             Case{WheelIdentity{"G920", "z"}, std::nullopt},
             // config.json keeps a name as the page showed it, a stray byte as U+FFFD.
             Case{WheelIdentity{"Volante \xef\xbf\xbd", "z"}, 3},
         }) {
        SCOPED_TRACE(c.choice ? c.choice->name + " " + c.choice->guid : "no choice");
        EXPECT_EQ(pick_wheel(wheels, c.choice), c.pick);
    }
    EXPECT_EQ(pick_wheel({}, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace ffb

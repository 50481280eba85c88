#include <gtest/gtest.h>

#include "state/state.hpp"

namespace ffb {
namespace {

TEST(State, StartsWithTheDefaults) {
    State state;
    EXPECT_TRUE(state.enabled.load());
    EXPECT_TRUE(state.engine_started.load());
    EXPECT_FALSE(state.game_connected.load());
    EXPECT_EQ(state.rpm_max.load(), 2400.0);
    EXPECT_FALSE(state.stuck_since.load().has_value());
    EXPECT_EQ(state.vehicle_name.load(), "");
}

}  // namespace
}  // namespace ffb

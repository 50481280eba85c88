#include <gtest/gtest.h>

#include "app/single_instance.hpp"

namespace {

// The mutex stays held by this test process until it ends; the tests that start the real
// program take the same lock in CTest, so they never run beside this one.
TEST(InstanceMutex, TheFirstTakerWinsAndEveryLaterOneSeesItHeld) {
    EXPECT_TRUE(ffb::acquire_instance_mutex());
    EXPECT_FALSE(ffb::acquire_instance_mutex());
    EXPECT_FALSE(ffb::acquire_instance_mutex());
}

}  // namespace
